// Reading a TI-85 file, group or single variable alike, one entry at a time.
#pragma once

#include <optional>

#include "formats/ti85_file.h"
#include "platform/files/byte_file.h"
#include "platform/os/errors.h"

namespace calcport::formats {

// Walks the entries of a TI-85 file: those of the data section, whose length D stands at offset
// 53 (every writer sets it). The signature, the comment, each entry's n + 4 and repeated L and
// the checksum are not examined, so a file with a wrong signature or checksum is read all the
// same; whatever follows the data section (the checksum, padding of a transfer program) is
// ignored. A file shorter than D, or an entry that runs past the data section, fails with
// FileError. A TI-85 file cannot hold more than 65535 bytes of entries, so no further bound is
// needed.
class Ti85Reader {
 public:
  // The file is open for reading at its start.
  explicit Ti85Reader(files::ByteFile& file) : file_(&file) {}

  // The next entry, or nothing once the data section has been read.
  std::optional<Ti85Entry> Next();

 private:
  os::FileError EntryPastDataSection() const;

  files::ByteFile* file_;
  bool started_ = false;
  size_t left_ = 0;  // bytes of the data section not yet read
};

}  // namespace calcport::formats
