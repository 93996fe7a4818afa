// TI-92 variable files, read one variable at a time: the indexed layout (".92P", ".92F", ".92G")
// and the record layout (".92@").
//
// Indexed: 58 header bytes, the entry count N (16 bits LE) at 58, N entries of 16 bytes from 60.
//   Entry: data offset (32 bits LE), name (8 bytes, zero-filled), type code (0x1F: a folder,
//   which carries no variable), 3 bytes unused.
//   Data block at that offset: 4 bytes unused, size s (16 bits BE), s content bytes, checksum (16
//   bits LE: the sum of the two size bytes and the contents).
// Record: 58 header bytes, then records: type code, name length n, n name bytes, 1 byte unused,
//   size s (16 bits BE), s content bytes, then a trailer of up to 4 bytes. Another record follows
//   when the file goes on behind the trailer and the fourth trailer byte is 0.
//
// Nothing else is examined: no signature, and of a record's trailer only its last byte. A file
// that ends before a field the reader needs fails with FileError, and so does a damaged one: an
// entry or record without a name, a data block whose checksum does not match, more than
// kMaxFileVariables variables, or variables that together hold more than kMaxFileVariableData.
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

  size_t Size() const { return contents.size(); }
};

enum class Ti92Layout { kIndexed, kRecord };

class Ti92Reader {
 public:
  virtual ~Ti92Reader() = default;
  // The next variable, or nothing when the file holds no more.
  virtual std::optional<Ti92Variable> Next() = 0;
};

// Entries in table order, folders left out. Each entry and data block is found at its absolute
// position, so they may lie in any order in the file; data offsets use all 32 bits.
class Ti92IndexedReader : public Ti92Reader {
 public:
  explicit Ti92IndexedReader(files::ByteFile& file) : file_(&file) {}
  std::optional<Ti92Variable> Next() override;

 private:
  files::ByteFile* file_;
  bool started_ = false;
  uint32_t count_ = 0;
  uint32_t next_ = 0;  // index of the next entry
  DataBudget budget_;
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

// The readers by layout; the file is open for reading at any position.
std::unique_ptr<Ti92Reader> ReadTi92File(files::ByteFile& file, Ti92Layout layout);

}  // namespace calcport::formats
