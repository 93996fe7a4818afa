// Sending the variables of a standard file of any model but the TI-85 and TI-92 (whose files
// have senders of their own): the Z80 models' files (TI-82, TI-83, TI-83 Plus, TI-86) and the
// newer 68k models' (TI-89, TI-92 Plus, Voyage 200), single and group alike.
#include <array>
#include <string>
#include <vector>

#include "formats/ti68k_file.h"
#include "formats/z80_file.h"
#include "formats/z80_names.h"
#include "packet/packets.h"
#include "send/exchange.h"
#include "send/senders.h"

namespace calcport::send {

using namespace calcport::link;
using namespace calcport::packet;

namespace {

// One variable with its two packets, built whole before anything goes on the link.
struct BuiltVariable {
  VariableInfo info;
  std::vector<uint8_t> header;  // the CMD_VAR packet
  std::vector<uint8_t> data;    // the CMD_DATA packet
};

// The variable header packet in the model's layout under the PC's id of the model; empty when
// the name or size does not fit the layout.
std::vector<uint8_t> HeaderPacket(const ModelInfo& model, const VarHeaderFields& fields) {
  // The longest header of any layout: a 68k one with a 255-byte name, 7 + 255 bytes.
  std::vector<uint8_t> packet(kHeaderSize + 7 + 255 + kChecksumSize);
  const size_t length =
      BuildVarHeader(model.header, std::span(packet).subspan(kHeaderSize), fields);
  if (length == 0) return {};
  packet.resize(FinishDataPacket(packet, model.pcId, CMD_VAR, static_cast<uint16_t>(length)));
  return packet;
}

// The data packet around `prefix` and `contents`; empty when they do not fit one packet.
std::vector<uint8_t> DataPacket(const ModelInfo& model, std::span<const uint8_t> prefix,
                                std::span<const uint8_t> contents) {
  const size_t length = prefix.size() + contents.size();
  if (length > kMaxPacketData) return {};
  std::vector<uint8_t> packet(kHeaderSize + length + kChecksumSize);
  std::copy(prefix.begin(), prefix.end(), packet.begin() + kHeaderSize);
  std::copy(contents.begin(), contents.end(),
            packet.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + prefix.size()));
  packet.resize(FinishDataPacket(packet, model.pcId, CMD_DATA, static_cast<uint16_t>(length)));
  return packet;
}

// The Z80 models send a variable's bytes as they stand in its file.
BuiltVariable BuildZ80(const ModelInfo& model, const formats::Z80Variable& variable) {
  const auto size = static_cast<uint32_t>(variable.data.size());
  const std::span<const uint8_t> name(reinterpret_cast<const uint8_t*>(variable.name.data()),
                                      variable.name.size());
  return {{formats::SpelledName(model, variable.type, variable.name), variable.type, size},
          HeaderPacket(model, {size, variable.type, name, variable.version, variable.archived}),
          DataPacket(model, {}, variable.data)};
}

// The 68k models frame the contents as the TI-92 does: four zero bytes and the BE16 size in
// front, the header's size counting those two bytes with the contents.
BuiltVariable Build68k(const ModelInfo& model, const formats::Ti92Variable& variable) {
  const auto size = static_cast<uint32_t>(variable.Size());
  const std::span<const uint8_t> name(reinterpret_cast<const uint8_t*>(variable.name.data()),
                                      variable.name.size());
  std::array<uint8_t, kTi92DataPrefixSize> prefix{};
  if (size > formats::kTi92MaxContents) return {{variable.name, variable.typeCode, size}, {}, {}};
  BuildTi92DataPrefix(prefix, static_cast<uint16_t>(size));
  return {{variable.name, variable.typeCode, size},
          HeaderPacket(model, {size + 2, variable.typeCode, name}),
          DataPacket(model, prefix, variable.contents)};
}

}  // namespace

void SendStandardFile(Link& link, terminal::Console& console, files::ByteFile& file,
                      const ModelInfo& model) {
  // Every variable is read and its packets built first: a file that fails anywhere is turned
  // down before anything goes on the link.
  std::vector<BuiltVariable> variables;
  if (model.files == FileLayout::kZ80) {
    formats::Z80FileReader reader(file, model);
    while (auto variable = reader.Next()) variables.push_back(BuildZ80(model, *variable));
  } else {
    formats::Ti68kFileReader reader(file, model);
    while (auto variable = reader.Next()) variables.push_back(Build68k(model, *variable));
  }
  for (const BuiltVariable& variable : variables) {
    if (variable.header.empty() || variable.data.empty()) {
      RefuseFile(link, console,
                 {"The variable " + ShownName(variable.info.name) + " does not fit the packets",
                  "of a " + std::string(model.name) + ".", "Nothing was sent."});
      return;
    }
  }

  Answers answers(link, console);
  for (const BuiltVariable& variable : variables) {
    const VariableOutcome outcome =
        SendVariable(answers, link, {model.pcId, variable.info, variable.header, variable.data});
    // Code 1 ends the transfer; any other code refuses this variable alone.
    if (outcome == VariableOutcome::kAborted || outcome == VariableOutcome::kTransferEnded) return;
  }
  EndTransmission(answers, link, model.pcId);
}

}  // namespace calcport::send
