// Writing received packets as stored blocks.
#include "receive/stream_storage.h"

#include "formats/packet_stream.h"
#include "link/packets.h"
#include "platform/os/errors.h"

namespace calcport::receive {

void StreamStorage::Create(const std::string& path) {
  Close();
  file_.emplace(files::ByteFile::Create(path));
}

files::ByteFile& StreamStorage::File() {
  if (!file_) throw os::FileError("packet-stream file", "file is not open");
  return *file_;
}

void StreamStorage::WriteBlock(std::span<const uint8_t> block) {
  formats::WriteStreamBlock(File(), block);
}

void StreamStorage::WriteBuiltEndBlock(uint8_t machineId) {
  const uint8_t end[] = {machineId, link::CMD_EOT, 0x00, 0x00};
  WriteBlock(end);
}

void StreamStorage::Flush() { File().Flush(); }

void StreamStorage::Close() {
  if (!file_) return;
  files::ByteFile file = std::move(*file_);
  file_.reset();
  file.Close();
}

}  // namespace calcport::receive
