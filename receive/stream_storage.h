// The packet-stream files that received TI-82 and TI-92 variables go into, one per transfer or
// one per variable. A variable goes to disk only once it is whole, so that no file ever holds a
// part of one: the blocks of the variable on the link are held until its data has arrived.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/replaced_file.h"

namespace calcport::receive {

class StreamStorage {
 public:
  // The group file of the transfer. It grows by whole variables under `keptAs` and takes `path`
  // once the calculator has ended the transfer; until then `path` keeps what it held. Returns
  // the name that an earlier file at `keptAs` was kept under, empty when none was.
  std::string BeginGroup(const std::string& path, const std::string& keptAs,
                         files::Earlier earlier);
  // In single-file mode, the file of the variable on the link: it takes its name once the
  // variable is whole, with its own end block, and until then the name keeps what it held.
  void BeginFile(const std::string& path, files::Earlier earlier);

  // A block of the variable on the link, held until the variable is whole.
  void Hold(std::span<const uint8_t> block);
  // The variable's data block: the variable is whole. Its blocks are with the system when this
  // returns; a file of its own has its end block (machine id, CMD_EOT, 00 00) and its name.
  // Returns the name that the earlier file of its own was kept under, empty when none was.
  std::string StoreVariable(std::span<const uint8_t> dataBlock, uint8_t machineId);
  // The calculator's end of transmission, stored as it came: the group file takes its name.
  // Returns the name that the earlier group file was kept under, empty when none was.
  std::string EndGroup(std::span<const uint8_t> endBlock);
  // The transfer ended early. A variable's own file that is not whole is dropped. The group
  // file stays under its kept name with the variables that arrived whole and an end block
  // built as a file of its own has one, so that it can be sent back as it is; that name is
  // returned. A group file without a whole variable is removed, and nothing returned.
  std::optional<std::string> EndEarly(uint8_t machineId);

 private:
  void WriteHeld(files::ByteFile& file, std::span<const uint8_t> dataBlock);

  std::optional<files::GrowingFile> group_;
  std::optional<files::ReplacedFile> single_;
  std::vector<std::vector<uint8_t>> held_;
};

}  // namespace calcport::receive
