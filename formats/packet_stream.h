// Packet-stream files (".82_", ".85_", ".92_"): the sending side of one transfer, stored block by
// block as it goes on the link.
//
// A PacketStreamFile is a plain sequence of stored blocks from offset 0 to the end of the file,
// with no header, count or checksum of its own. A stored block is its length N (16 bits,
// little-endian) followed by N bytes: one or more whole packets, or nothing when N is 0. Per
// variable there is a header block (the CMD_VAR packet), an empty block (where the sender waits
// for the clear-to-send) and a data block (CMD_ACK and the CMD_DATA packet); one end block
// (CMD_EOT) closes the file. The replay sends each block as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "packet/packets.h"
#include "platform/files/byte_file.h"

namespace calcport::formats {

// The largest block: the buffer into which the replay reads one block.
inline constexpr size_t kMaxStreamBlock = packet::kPacketBufferSize;

// Reads one stored block into the start of `buffer` and returns its length N. A block longer
// than kMaxStreamBlock or than the buffer, or one that runs past the end of the file, fails with
// FileError; nothing is written beyond the buffer.
size_t ReadStreamBlock(files::ByteFile& file, std::span<uint8_t> buffer);

// Writes N = block.size() as two bytes, low byte first, then the block. A block longer than
// kMaxStreamBlock fails with FileError before anything is written.
void WriteStreamBlock(files::ByteFile& file, std::span<const uint8_t> block);

// Reads the blocks of a whole stream up to and including its end block (a 4-byte CMD_EOT packet);
// what follows the end block is not read. An empty file gives no blocks. Fails with FileError
// when a block is cut short or too long, and when the file is damaged: its first block is
// neither a variable header packet nor the end block of a transfer of no variable, a block does
// not hold whole packets, a packet's checksum does not match its data (the calculator would
// refuse it), a variable header is not one of the three models', the end block is missing, or
// the stream holds more than kMaxFileVariables variables, 3 kMaxFileVariables + 1 blocks or
// kMaxFileVariableData bytes.
std::vector<std::vector<uint8_t>> ReadPacketStream(files::ByteFile& file);

// The length of the packet at the start of `rest`, its data and checksum included; 0 when
// `rest` ends inside it.
size_t PacketLength(std::span<const uint8_t> rest);

// A variable header packet of a stream: the model's id and the header it carries.
struct StreamVariable {
  packet::MachineId machineId = 0;
  packet::VarHeader header;
};

// The variable headers in the blocks of a stream, in their order: every CMD_VAR packet that
// ReadPacketStream has checked.
std::vector<StreamVariable> StreamVariables(const std::vector<std::vector<uint8_t>>& blocks);

// ".82_", ".85_" or ".92_" for MID_TI82, MID_TI85 and MID_TI92; empty for any other id.
std::string PacketStreamExtension(uint8_t machineId);

}  // namespace calcport::formats
