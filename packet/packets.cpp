// Link packet builders and the per-model variable header layouts.
#include "packet/packets.h"

namespace calcport::packet {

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
  PutLe16(out, kHeaderSize + length, Checksum(out.subspan(kHeaderSize, length)));
  return total;
}

size_t BuildDataPacket(std::span<uint8_t> out, MachineId machineId, CommandId commandId,
                       std::span<const uint8_t> data) {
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
  const size_t total = 4 + name.size();
  if (name.size() > 255 || total > out.size()) return 0;
  PutLe16(out, 0, contentsSize);
  out[2] = type;
  out[3] = static_cast<uint8_t>(name.size());
  for (size_t i = 0; i < name.size(); ++i) out[4 + i] = name[i];
  return total;
}

size_t BuildTi92VarHeader(std::span<uint8_t> out, uint16_t contentsSize, uint8_t type,
                          std::span<const uint8_t> name) {
  const size_t total = 6 + name.size();
  if (name.size() > 255 || total > out.size()) return 0;
  // The size counts the big-endian size word of the data packet and the contents.
  PutLe32(out, 0, uint32_t{contentsSize} + 2);
  out[4] = type;
  out[5] = static_cast<uint8_t>(name.size());
  for (size_t i = 0; i < name.size(); ++i) out[6 + i] = name[i];
  return total;
}

size_t BuildTi92DataPrefix(std::span<uint8_t> out, uint16_t contentsSize) {
  if (out.size() < kTi92DataPrefixSize) return 0;
  out[0] = out[1] = out[2] = out[3] = 0;
  PutBe16(out, 4, contentsSize);
  return kTi92DataPrefixSize;
}

std::optional<VarHeader> ParseVarHeader(MachineId model, std::span<const uint8_t> data) {
  VarHeader header;
  auto name = [&](size_t at, size_t n) {
    header.name.assign(reinterpret_cast<const char*>(data.data() + at), n);
  };
  switch (model) {
    case MID_TI85: {
      if (data.size() < 4 || data.size() < size_t{4} + data[3]) return std::nullopt;
      header.size = Le16At(data, 0);
      header.type = data[2];
      name(4, data[3]);
      return header;
    }
    case MID_TI92: {
      if (data.size() < 6 || data.size() < size_t{6} + data[5]) return std::nullopt;
      header.size = Le32At(data, 0);
      header.type = data[4];
      name(6, data[5]);
      return header;
    }
    case MID_TI82: {
      if (data.size() < kTi82VarHeaderSize) return std::nullopt;
      header.size = Le16At(data, 0);
      header.type = data[2];
      // The first byte is always part of the name, even a zero; the name ends at the first
      // zero among the other seven.
      size_t n = 1;
      while (n < 8 && data[3 + n] != 0) ++n;
      name(3, n);
      return header;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace calcport::packet
