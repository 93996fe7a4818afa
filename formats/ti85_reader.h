// Reading a TI-85 file, group or single variable alike, one entry at a time.
#pragma once

#include <optional>

#include "formats/ti85_file.h"
#include "platform/files/byte_file.h"
#include "platform/os/errors.h"

namespace calcport::formats {

// Walks the entries of a TI-85 file: those of the data section, whose length D stands at offset
// 53 (every writer sets it), then the checksum behind it, which must be the sum of the data
// section as the calculator adds it up. The signature, the comment and each entry's n + 4 and
// repeated L are not examined, so a file with a wrong signature is read all the same; whatever
// follows the checksum (padding of a transfer program) is ignored. A file that ends before its
// checksum, an entry that runs past the data section or a checksum that does not match fails
// with FileError, the last once every entry has been read. A TI-85 file cannot hold more than
// 65535 bytes of entries, so no further bound is needed.
class Ti85Reader {
 public:
  // The file is open for reading at its start.
  explicit Ti85Reader(files::ByteFile& file) : file_(&file) {}

  // The next entry, or nothing once the data section and its checksum have been read.
  std::optional<Ti85Entry> Next();

 private:
  os::FileError EntryPastDataSection() const;

  files::ByteFile* file_;
  bool started_ = false;
  bool done_ = false;
  size_t left_ = 0;  // bytes of the data section not yet read
  uint16_t sum_ = 0;  // of the data section read so far
};

}  // namespace calcport::formats
