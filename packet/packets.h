// Link packets: identifiers, the checksum, the builders of data and short packets, and the
// per-model layouts of the variable header and the variable data. The files, the link and the
// transfers share them; nothing here touches a port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "packet/byte_order.h"

namespace calcport::packet {

using MachineId = uint8_t;
using CommandId = uint8_t;

inline constexpr MachineId MID_TI82 = 0x82;
inline constexpr MachineId MID_TI85 = 0x85;
inline constexpr MachineId MID_TI92 = 0x89;

inline constexpr CommandId CMD_VAR = 0x06;
inline constexpr CommandId CMD_CTS = 0x09;
inline constexpr CommandId CMD_DATA = 0x15;
inline constexpr CommandId CMD_SKIP = 0x36;
inline constexpr CommandId CMD_ACK = 0x56;
// The receiver's answer to a packet that came damaged: send it again.
inline constexpr CommandId CMD_ERR = 0x5A;
inline constexpr CommandId CMD_EOT = 0x92;

// Every packet, or acknowledgement followed by a data packet, is built or received whole in a
// buffer of this size.
inline constexpr size_t kPacketBufferSize = 32768;
inline constexpr size_t kHeaderSize = 4;
inline constexpr size_t kChecksumSize = 2;
// The most data one packet can carry in a packet buffer.
inline constexpr size_t kMaxPacketData = kPacketBufferSize - kHeaderSize - kChecksumSize;

// A packet header: 4 bytes on the link, the length little-endian.
struct LinkPacket {
  MachineId machineId = 0;
  CommandId commandId = 0;
  uint16_t length = 0;
  bool operator==(const LinkPacket&) const = default;
};

// Whether a packet of this command carries data and a checksum. Decided by the command alone:
// real calculators send short packets with a non-zero length and no data.
bool CarriesData(CommandId command);

// Writes header, data and checksum at out[0]; returns 4 + L + 2, or 0 (nothing written) when
// the packet does not fit `out` or L exceeds 65535.
size_t BuildDataPacket(std::span<uint8_t> out, MachineId machineId, CommandId commandId,
                       std::span<const uint8_t> data);

// Completes a data packet whose `length` data bytes already stand at out[4]: writes the header
// in front and the checksum behind. Returns 4 + length + 2, or 0 when it does not fit.
size_t FinishDataPacket(std::span<uint8_t> out, MachineId machineId, CommandId commandId,
                        uint16_t length);

// Writes the 4 bytes of a short packet with length 0; returns 4, or 0 when `out` is too small.
size_t BuildShortPacket(std::span<uint8_t> out, MachineId machineId, CommandId commandId);

// Variable header data (the L bytes of a CMD_VAR), per model. Each writes at out[0] and returns
// the number of bytes written, or 0 when it does not fit or the name is longer than 255 bytes.
// TI-85: contents size LE16, type, name length n, name.
size_t BuildTi85VarHeader(std::span<uint8_t> out, uint16_t contentsSize, uint8_t type,
                          std::span<const uint8_t> name);
// TI-92: size LE32 = s + 2, type, name length n, name (without folder).
size_t BuildTi92VarHeader(std::span<uint8_t> out, uint16_t contentsSize, uint8_t type,
                          std::span<const uint8_t> name);
// TI-92 variable data begins 00 00 00 00, then s big-endian; the s contents bytes follow.
inline constexpr size_t kTi92DataPrefixSize = 6;
size_t BuildTi92DataPrefix(std::span<uint8_t> out, uint16_t contentsSize);

// TI-82 variable headers are 11 data bytes: size (LE16), type, then the name in 8 bytes, filled
// up with zero bytes.
inline constexpr size_t kTi82VarHeaderSize = 11;

// A variable header as the receiving side reads it.
struct VarHeader {
  uint32_t size = 0;   // TI-85: contents size; TI-92: s + 2; TI-82: the first two bytes, LE
  uint8_t type = 0;
  std::string name;    // the calculator's character codes; TI-92 with its folder, if any
  uint8_t version = 0;   // TI-83 Plus only
  bool archived = false;  // TI-83 Plus only: the variable stands in the archive
};

// Parses the data of a CMD_VAR (the bytes behind its 4-byte packet header) by the model's
// layout; nullopt when the bytes are too few for it (or the model is not one of the three: the
// layouts of every model are in packet/models.h).
// The one reader of these layouts: the receive, the file writers and the name rules use it.
std::optional<VarHeader> ParseVarHeader(MachineId model, std::span<const uint8_t> data);

}  // namespace calcport::packet
