// Reading and writing the stored blocks of packet-stream files.
#include "formats/packet_stream.h"

#include <algorithm>

#include "formats/byte_order.h"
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

std::string PacketStreamExtension(uint8_t machineId) {
  switch (machineId) {
    case link::MID_TI82: return ".82_";
    case link::MID_TI85: return ".85_";
    case link::MID_TI92: return ".92_";
    default: return {};
  }
}

}  // namespace calcport::formats
