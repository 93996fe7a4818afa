// The packet-stream file that received TI-82 and TI-92 variables go into, one per transfer or
// one per variable.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/files/byte_file.h"

namespace calcport::receive {

class StreamStorage {
 public:
  // Creates (or replaces) the file; a file still open is closed first.
  void Create(const std::string& path);
  bool IsOpen() const { return file_.has_value(); }
  // One stored block: the length, then the bytes.
  void WriteBlock(std::span<const uint8_t> block);
  // The end block of a file of its own: machine id, CMD_EOT, 00 00.
  void WriteBuiltEndBlock(uint8_t machineId);
  // Hands the blocks written so far to the system, so that they outlive the program.
  void Flush();
  // Closes the file with what it holds; nothing happens when none is open.
  void Close();

 private:
  files::ByteFile& File();

  std::optional<files::ByteFile> file_;
};

}  // namespace calcport::receive
