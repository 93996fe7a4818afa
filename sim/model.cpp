// Models, machine ids and the sample variables.
#include "sim/model.h"

#include <cctype>

namespace calcport::sim {

uint8_t MachineIdOf(Model model) {
  switch (model) {
    case Model::Ti82: return 0x82;
    case Model::Ti85: return 0x85;
    case Model::Ti92: return 0x89;
  }
  return 0;
}

std::optional<Model> ModelFromMachineId(uint8_t machineId) {
  for (Model m : {Model::Ti82, Model::Ti85, Model::Ti92})
    if (MachineIdOf(m) == machineId) return m;
  return std::nullopt;
}

std::optional<Model> ParseModel(std::string_view name) {
  std::string lower;
  for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower == "ti82") return Model::Ti82;
  if (lower == "ti85") return Model::Ti85;
  if (lower == "ti92") return Model::Ti92;
  return std::nullopt;
}

const char* ModelName(Model model) {
  switch (model) {
    case Model::Ti82: return "TI-82";
    case Model::Ti85: return "TI-85";
    case Model::Ti92: return "TI-92";
  }
  return "";
}

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// A length-prefixed (LE16) run of bytes, as TI-85 strings and programs hold their text.
std::vector<uint8_t> Counted(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() + 2);
  out.push_back(static_cast<uint8_t>(text.size() & 0xFF));
  out.push_back(static_cast<uint8_t>(text.size() >> 8));
  for (char c : text) out.push_back(static_cast<uint8_t>(c));
  return out;
}

// A TI-92 text: cursor position (BE16), a space, the text with lines ended by 0x0D followed by a
// space, a zero byte and the text tag 0xE0.
std::vector<uint8_t> Ti92Text(std::string_view text) {
  std::vector<uint8_t> out = {0x00, 0x01, 0x20};
  for (char c : text) {
    out.push_back(static_cast<uint8_t>(c));
    if (c == '\r') out.push_back(0x20);
  }
  out.push_back(0x00);
  out.push_back(0xE0);
  return out;
}

}  // namespace

std::vector<Variable> SampleVariables(Model model) {
  switch (model) {
    case Model::Ti82:
      return {
          {"A", 0x00, Bytes({0x00, 0x80, 0x31, 0x41, 0x59, 0x26, 0x53, 0x58, 0x98})},
          {"HELLO", 0x05, Bytes({0x0B, 0x00, 0xDE, 0x2A, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x2A,
                                 0x3F, 0xD4, 0x3F})},
      };
    case Model::Ti85:
      return {
          {"A", 0x00, Bytes({0x00, 0x00, 0xFC, 0x31, 0x41, 0x59, 0x26, 0x53, 0x58, 0x98})},
          {"MSG", 0x0C, Counted("HELLO FROM THE TI-85")},
          {"PROG1", 0x12, Counted("\x32\x3A\x41\x3F")},
      };
    case Model::Ti92:
      return {
          {"notes", 0x0B, Ti92Text("First line\rSecond line")},
          {"x", 0x00, Bytes({0x40, 0x00, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x23})},
          {"prog1", 0x12, Bytes({0x00, 0x08, 0xE5, 0x00, 0x00, 0x40, 0xDC, 0x12, 0x00, 0x19})},
      };
  }
  return {};
}

}  // namespace calcport::sim
