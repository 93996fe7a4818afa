// TI-92 variable files, read one variable at a time: the indexed layout (".92P", ".92F", ".92G"
// and the other letters), which is that of every 68k calculator's files (formats/ti68k_file),
// and the record layout (".92@").
//
// Record: 58 header bytes, then records: type code, name length n, n name bytes, 1 byte unused,
//   size s (16 bits BE), s content bytes, then a trailer of up to 4 bytes. Another record follows
//   when the file goes on behind the trailer and the fourth trailer byte is 0.
//
// Nothing else is examined: of a record's trailer only its last byte. A file that ends before a
// field the reader needs fails with FileError, and so does a damaged one: a record without a
// name, more than kMaxFileVariables variables, or variables that together hold more than
// kMaxFileVariableData.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/damaged_file.h"
#include "packet/packets.h"
#include "platform/files/byte_file.h"

namespace calcport::formats {

// The contents of one variable go behind an acknowledgement in one data packet of a 32768-byte
// buffer (16 bytes of packet around them).
inline constexpr size_t kTi92MaxContents = packet::kPacketBufferSize - 16;
static_assert(kTi92MaxContents == 32752);
inline constexpr uint8_t kTi92FolderType = 0x1F;

// One variable ready to be sent.
struct Ti92Variable {
  uint8_t typeCode = 0;
  std::string name;               // without folder
  std::vector<uint8_t> contents;  // the image behind the calculator's own 2-byte size field
  std::string folder = {};        // where the file names one; empty otherwise

  size_t Size() const { return contents.size(); }
};

enum class Ti92Layout { kIndexed, kRecord };

class Ti92Reader {
 public:
  virtual ~Ti92Reader() = default;
  // The next variable, or nothing when the file holds no more.
  virtual std::optional<Ti92Variable> Next() = 0;
};

// Records in file order; every record is a variable, whatever its type code.
class Ti92RecordReader : public Ti92Reader {
 public:
  explicit Ti92RecordReader(files::ByteFile& file) : file_(&file) {}
  std::optional<Ti92Variable> Next() override;

 private:
  files::ByteFile* file_;
  bool started_ = false;
  bool done_ = false;
  DataBudget budget_;
};

// The readers by layout; the file is open for reading at any position. The indexed one is the
// 68k files' reader for the TI-92.
std::unique_ptr<Ti92Reader> ReadTi92File(files::ByteFile& file, Ti92Layout layout);

}  // namespace calcport::formats
