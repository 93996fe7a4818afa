// Link packet builders and the per-model variable header layouts.
#include "packet/packets.h"

#include "packet/models.h"

namespace calcport::packet {

// Builds link packets in buffers the caller supplies and adapts the per-model header functions to
// fixed layouts. BuildDataPacket copies the data in and leaves header and checksum to
// FinishDataPacket, which can also be called directly once the data stands behind the header
// space. The builders return 0 when the result does not fit.
bool CarriesData(CommandId command) {
  return command == CMD_VAR || command == CMD_DATA || command == CMD_SKIP;
}

size_t FinishDataPacket(std::span<uint8_t> out, MachineId machineId, CommandId commandId,
                        uint16_t length) {
  const size_t total = kHeaderSize + length + kChecksumSize;
  if (total > out.size()) return 0;
  out[0] = machineId;
  out[1] = commandId;
  PutLe16(out, 2, length);
  // The sum covers the data only, not the header: data 01 02 gives 3, stored as 03 00.
  PutLe16(out, kHeaderSize + length, Checksum(out.subspan(kHeaderSize, length)));
  return total;
}

size_t BuildDataPacket(std::span<uint8_t> out, MachineId machineId, CommandId commandId,
                       std::span<const uint8_t> data) {
  // Checked before the cast below, which would turn 65536 into a length of 0.
  if (data.size() > 0xFFFF || kHeaderSize + data.size() + kChecksumSize > out.size()) return 0;
  for (size_t i = 0; i < data.size(); ++i) out[kHeaderSize + i] = data[i];
  return FinishDataPacket(out, machineId, commandId, static_cast<uint16_t>(data.size()));
}

size_t BuildShortPacket(std::span<uint8_t> out, MachineId machineId, CommandId commandId) {
  if (out.size() < kHeaderSize) return 0;
  out[0] = machineId;
  out[1] = commandId;
  out[2] = 0;
  out[3] = 0;
  return kHeaderSize;
}

size_t BuildTi85VarHeader(std::span<uint8_t> out, uint16_t contentsSize, uint8_t type,
                          std::span<const uint8_t> name) {
  return BuildVarHeader(HeaderLayout::kCountedName, out, {contentsSize, type, name});
}

size_t BuildTi92VarHeader(std::span<uint8_t> out, uint16_t contentsSize, uint8_t type,
                          std::span<const uint8_t> name) {
  // The size counts the big-endian size word of the data packet and the contents.
  return BuildVarHeader(HeaderLayout::kLongSize, out, {uint32_t{contentsSize} + 2, type, name});
}

size_t BuildTi92DataPrefix(std::span<uint8_t> out, uint16_t contentsSize) {
  if (out.size() < kTi92DataPrefixSize) return 0;
  out[0] = out[1] = out[2] = out[3] = 0;
  // Big-endian, unlike the header's size: 300 is stored as 01 2C.
  PutBe16(out, 4, contentsSize);
  return kTi92DataPrefixSize;
}

std::optional<VarHeader> ParseVarHeader(MachineId model, std::span<const uint8_t> data) {
  switch (model) {
    case MID_TI82: return ParseVarHeader(HeaderLayout::kNameField, data);
    case MID_TI85: return ParseVarHeader(HeaderLayout::kCountedName, data);
    case MID_TI92: return ParseVarHeader(HeaderLayout::kLongSize, data);
    // Other machine ids, even of models in the table, get nullopt; their callers must pass a
    // HeaderLayout instead.
    default: return std::nullopt;
  }
}

}  // namespace calcport::packet
