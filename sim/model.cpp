// Models, machine ids and the sample variables.
#include "sim/model.h"


namespace calcport::sim {

// The simulator's models stand in the order of the table's.
static_assert(static_cast<int>(Model::V200) == static_cast<int>(packet::Model::kV200));

const packet::ModelInfo& InfoOf(Model model) {
  return packet::InfoOf(static_cast<packet::Model>(model));
}

uint8_t MachineIdOf(Model model) { return InfoOf(model).calculatorId; }

std::optional<Model> ModelFromMachineId(uint8_t machineId) {
  const packet::ModelInfo* info = packet::ModelOfCalculatorId(machineId);
  if (!info) return std::nullopt;
  return static_cast<Model>(info->model);
}

std::optional<Model> ParseModel(std::string_view name) {
  const packet::ModelInfo* info = packet::ModelOfOption(name);
  if (!info) return std::nullopt;
  return static_cast<Model>(info->model);
}

const char* ModelName(Model model) { return InfoOf(model).name; }

std::string ModelOptions() {
  std::string out;
  for (const packet::ModelInfo& info : packet::Models())
    for (const char* option : {info.option, info.alias}) {
      if (!option) continue;
      if (!out.empty()) out += ", ";
      out += option;
    }
  return out;
}

bool Is68k(Model model) { return InfoOf(model).files == packet::FileLayout::kTi68k; }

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

// A TI-82/83 real: sign and kind, exponent (0x80 is 10^0), seven bytes of BCD mantissa.
std::vector<uint8_t> Z80Real(int exponent, std::initializer_list<int> mantissa) {
  std::vector<uint8_t> out = {0x00, static_cast<uint8_t>(0x80 + exponent)};
  for (int v : mantissa) out.push_back(static_cast<uint8_t>(v));
  out.resize(9, 0);
  return out;
}

// A TI-83 list of reals 1, 2, 3: the element count (LE16), then the elements.
std::vector<uint8_t> Ti83List123() {
  std::vector<uint8_t> out = {0x03, 0x00};
  for (int digit : {0x10, 0x20, 0x30}) {
    const std::vector<uint8_t> real = Z80Real(0, {digit});
    out.insert(out.end(), real.begin(), real.end());
  }
  return out;
}

// A TI-85/86 real: kind, exponent (LE16, 0xFC00 is 10^0), seven bytes of BCD mantissa.
std::vector<uint8_t> Ti86Real(std::initializer_list<int> mantissa) {
  std::vector<uint8_t> out = {0x00, 0x00, 0xFC};
  for (int v : mantissa) out.push_back(static_cast<uint8_t>(v));
  out.resize(10, 0);
  return out;
}

// The variables of the TI-83 family, whose names are tokens: the list L1 is 5D 00, the string
// Str1 AA 00; a name field's zero padding holds the second byte of both.
std::vector<Variable> Ti83Samples() {
  return {
      {"A", 0x00, Z80Real(0, {0x31, 0x41, 0x59, 0x26, 0x53, 0x58, 0x98})},
      {"\x5D", 0x01, Ti83List123()},
      {"\xAA", 0x04, Counted("HELLO")},
      {"HELLO", 0x05, Bytes({0x0B, 0x00, 0xDE, 0x2A, 0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x2A, 0x3F,
                             0xD4, 0x3F})},
  };
}

// The 68k calculators' variables: each ends in its type's tag, read from the end backwards.
std::vector<Variable> Ti68kSamples() {
  return {
      {"notes", 0x0B, Ti92Text("First line\rSecond line")},
      {"x", 0x00, Bytes({0x40, 0x00, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x23})},
      // {1, 2}: the end tag, the elements from the last, each its value, length and 0x1F.
      {"l1", 0x04, Bytes({0xE5, 0x02, 0x01, 0x1F, 0x01, 0x01, 0x1F, 0xD9})},
      {"s1", 0x0C, Bytes({0x00, 0x68, 0x65, 0x6C, 0x6C, 0x6F, 0x00, 0x2D})},
      {"prog1", 0x12, Bytes({0x00, 0x08, 0xE5, 0x00, 0x00, 0x40, 0xDC, 0x12, 0x00, 0x19})},
  };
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
    case Model::Ti83:
    case Model::Ti83Plus: return Ti83Samples();
    case Model::Ti86:
      return {
          {"A", 0x00, Ti86Real({0x31, 0x41, 0x59, 0x26, 0x53, 0x58, 0x98})},
          {"LST", 0x04, [] {
             std::vector<uint8_t> out = {0x02, 0x00};
             for (int digit : {0x10, 0x20}) {
               const std::vector<uint8_t> real = Ti86Real({digit});
               out.insert(out.end(), real.begin(), real.end());
             }
             return out;
           }()},
          {"MSG", 0x0C, Counted("HELLO FROM THE TI-86")},
          {"PROG1", 0x12, Counted("\x32\x3A\x41\x3F")},
      };
    case Model::Ti89:
    case Model::Ti92Plus:
    case Model::V200: return Ti68kSamples();
  }
  return {};
}

}  // namespace calcport::sim
