// Reading and writing the stored blocks of packet-stream files.
#include "formats/packet_stream.h"

#include <algorithm>

#include "formats/damaged_file.h"
#include "packet/byte_order.h"
#include "packet/packets.h"
#include "platform/os/errors.h"

namespace calcport::formats {

using namespace calcport::packet;

size_t ReadStreamBlock(files::ByteFile& file, std::span<uint8_t> buffer) {
  const size_t length = ReadLe16(file);
  if (length > kMaxStreamBlock || length > buffer.size())
    throw os::FileError(file.Path(), "damaged packet-stream file: a block of " +
                                               std::to_string(length) +
                                               " bytes is longer than the " +
                                               std::to_string(std::min(kMaxStreamBlock,
                                                                       buffer.size())) +
                                               " bytes that one block may hold");
  file.Read(buffer.first(length));
  return length;
}

void WriteStreamBlock(files::ByteFile& file, std::span<const uint8_t> block) {
  if (block.size() > kMaxStreamBlock)
    throw os::FileError(file.Path(), "a block of " + std::to_string(block.size()) +
                                               " bytes is longer than the " +
                                               std::to_string(kMaxStreamBlock) +
                                               " bytes that one block may hold");
  WriteLe16(file, static_cast<uint16_t>(block.size()));
  file.Write(block);
}

namespace {

using packet::CarriesData;
using packet::kChecksumSize;
using packet::kHeaderSize;

// A well-formed stream has three blocks per variable and the end block.
constexpr size_t kMaxStreamBlocks = 3 * kMaxFileVariables + 1;

bool IsEndBlock(std::span<const uint8_t> block) {
  return block.size() == kHeaderSize && block[1] == packet::CMD_EOT;
}

// The block, stored at byte `at` of the file, must be whole packets, each packet that carries
// data with the checksum a calculator would accept and each variable header readable by its
// model; the variable headers count against the budget.
void CheckPackets(const std::string& path, std::span<const uint8_t> block, uint64_t at,
                  DataBudget& budget) {
  for (size_t offset = 0; offset < block.size();) {
    const std::span<const uint8_t> packet = block.subspan(offset);
    const size_t total = PacketLength(packet);
    if (total == 0) throw DamagedFile(path, "a block ends inside a packet");
    if (CarriesData(packet[1])) {
      const size_t length = total - kHeaderSize - kChecksumSize;
      const std::span<const uint8_t> data = packet.subspan(kHeaderSize, length);
      if (Le16At(packet, kHeaderSize + length) != packet::Checksum(data))
        throw DamagedFile(path, "the checksum of the packet at byte " +
                                    std::to_string(at + offset) + " does not match its data");
      if (packet[1] == packet::CMD_VAR) {
        if (!packet::ParseVarHeader(packet[0], data))
          throw DamagedFile(path, "a variable header is too short or of no known model");
        budget.TakeVariable(path, 0);
      }
    }
    offset += total;
  }
}

}  // namespace

size_t PacketLength(std::span<const uint8_t> rest) {
  if (rest.size() < kHeaderSize) return 0;
  const size_t total =
      CarriesData(rest[1]) ? kHeaderSize + Le16At(rest, 2) + kChecksumSize : kHeaderSize;
  return total > rest.size() ? 0 : total;
}

std::vector<std::vector<uint8_t>> ReadPacketStream(files::ByteFile& file) {
  std::vector<std::vector<uint8_t>> blocks;
  if (file.AtEnd()) return blocks;
  std::vector<uint8_t> buffer(kMaxStreamBlock);
  DataBudget budget;
  for (;;) {
    if (file.AtEnd()) throw DamagedFile(file.Path(), "the stream has no end block");
    if (blocks.size() == kMaxStreamBlocks)
      throw DamagedFile(file.Path(),
                        "more than " + std::to_string(kMaxStreamBlocks) + " blocks");
    const uint64_t at = file.Position() + 2;
    const size_t length = ReadStreamBlock(file, buffer);
    // The two length bytes count too: a stream of empty blocks is bounded as well.
    budget.Take(file.Path(), 2 + length);
    const auto block = std::span<const uint8_t>(buffer).first(length);
    // A stream starts with a variable, or is the end block alone: a transfer of no variable, as
    // the converter once wrote it for a TI-92 file that holds none, which the judge of files
    // turns down as such.
    const bool startsVariable = length >= kHeaderSize && block[1] == packet::CMD_VAR;
    if (blocks.empty() && !startsVariable && !IsEndBlock(block))
      throw DamagedFile(file.Path(), "no variable header at the start");
    CheckPackets(file.Path(), block, at, budget);
    blocks.emplace_back(block.begin(), block.end());
    if (IsEndBlock(block)) return blocks;
  }
}

std::vector<StreamVariable> StreamVariables(const std::vector<std::vector<uint8_t>>& blocks) {
  std::vector<StreamVariable> variables;
  for (const std::vector<uint8_t>& stored : blocks) {
    const std::span<const uint8_t> block = stored;
    for (size_t offset = 0, total = 0; offset < block.size(); offset += total) {
      const std::span<const uint8_t> packet = block.subspan(offset);
      total = PacketLength(packet);
      if (total == 0) break;
      if (packet[1] != packet::CMD_VAR) continue;
      const auto header = packet::ParseVarHeader(
          packet[0], packet.subspan(kHeaderSize, total - kHeaderSize - kChecksumSize));
      if (header) variables.push_back({packet[0], *header});
    }
  }
  return variables;
}

std::string PacketStreamExtension(uint8_t machineId) {
  switch (machineId) {
    case packet::MID_TI82: return ".82_";
    case packet::MID_TI85: return ".85_";
    case packet::MID_TI92: return ".92_";
    default: return {};
  }
}

}  // namespace calcport::formats
