// Reading a TI-85 file, group or single variable alike, one entry at a time.
#pragma once

#include <optional>

#include "formats/ti85_file.h"
#include "platform/files/byte_file.h"

namespace calcport::formats {

// Walks the entries of a TI-85 file. Only the first L of each entry is relied upon: the front
// part, D, the repeated L and the checksum are skipped without being examined, so a file with a
// wrong signature or checksum is read all the same. The two bytes behind an entry are either the
// first field of the next entry or, when the file ends right after them, the checksum.
// A file shorter than its entries say fails with FileError.
class Ti85Reader {
 public:
  // The file is open for reading at its start.
  explicit Ti85Reader(files::ByteFile& file) : file_(&file) {}

  // The next entry, or nothing once the checksum has been reached. The bytes behind an entry are
  // read on the following call, so an entry is handed over as soon as its data has been read.
  std::optional<Ti85Entry> Next();

 private:
  files::ByteFile* file_;
  bool started_ = false;
  bool done_ = false;
};

}  // namespace calcport::formats
