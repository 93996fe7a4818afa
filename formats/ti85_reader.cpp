// The reader walk over a TI-85 file.
#include "formats/ti85_reader.h"

#include <string>

#include "formats/byte_order.h"
#include "formats/damaged_file.h"

namespace calcport::formats {
namespace {

// n + 4, L, type code, n: what an entry holds before its name.
constexpr size_t kEntryFixedPart = 6;
constexpr size_t kRepeatedLength = 2;

}  // namespace

std::optional<Ti85Entry> Ti85Reader::Next() {
  if (!started_) {
    started_ = true;
    file_->Skip(kTi85FrontLength);
    left_ = ReadLe16(*file_);
  }
  // The checksum and whatever a transfer program put behind it are never read.
  if (left_ == 0) return std::nullopt;
  if (left_ < kEntryFixedPart) throw EntryPastDataSection();
  file_->Skip(2);  // n + 4
  const uint16_t length = ReadLe16(*file_);
  Ti85Entry entry;
  entry.typeCode = file_->ReadByte();
  const uint8_t nameLength = file_->ReadByte();
  const size_t entrySize = kEntryFixedPart + nameLength + kRepeatedLength + length;
  if (entrySize > left_) throw EntryPastDataSection();
  left_ -= entrySize;
  entry.name.resize(nameLength);
  for (char& c : entry.name) c = static_cast<char>(file_->ReadByte());
  file_->Skip(kRepeatedLength);
  entry.data = file_->Read(length);
  return entry;
}

os::FileError Ti85Reader::EntryPastDataSection() const {
  return DamagedFile(file_->Path(), "an entry runs past the data length");
}

}  // namespace calcport::formats
