// Reading and writing the stored blocks of packet-stream files.
#include "formats/packet_stream.h"

#include <algorithm>

#include "formats/byte_order.h"
#include "formats/damaged_file.h"
#include "link/packets.h"
#include "platform/os/errors.h"

namespace calcport::formats {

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

bool IsVariableHeader(std::span<const uint8_t> block) {
  return block.size() >= link::kHeaderSize && block[1] == link::CMD_VAR &&
         block.size() >= link::kHeaderSize + Le16At(block, 2) + link::kChecksumSize;
}

bool IsEndBlock(std::span<const uint8_t> block) {
  return block.size() == link::kHeaderSize && block[1] == link::CMD_EOT;
}

}  // namespace

std::vector<std::vector<uint8_t>> ReadPacketStream(files::ByteFile& file) {
  std::vector<std::vector<uint8_t>> blocks;
  if (file.AtEnd()) return blocks;
  std::vector<uint8_t> buffer(kMaxStreamBlock);
  DataBudget budget;
  for (;;) {
    if (file.AtEnd()) throw DamagedFile(file.Path(), "the stream has no end block");
    const size_t length = ReadStreamBlock(file, buffer);
    // The two length bytes count too: a stream of empty blocks is bounded as well.
    budget.Take(file.Path(), 2 + length);
    const auto block = std::span<const uint8_t>(buffer).first(length);
    // A stream starts with a variable, or is the end block alone: a transfer of no variable, as
    // the converter writes it for a TI-92 file that holds none.
    if (blocks.empty() && !IsVariableHeader(block) && !IsEndBlock(block))
      throw DamagedFile(file.Path(), "no variable header at the start");
    blocks.emplace_back(block.begin(), block.end());
    if (IsEndBlock(block)) return blocks;
  }
}

std::string PacketStreamExtension(uint8_t machineId) {
  switch (machineId) {
    case link::MID_TI82: return ".82_";
    case link::MID_TI85: return ".85_";
    case link::MID_TI92: return ".92_";
    default: return {};
  }
}

}  // namespace calcport::formats
