// The reader walk over a TI-85 file.
#include "formats/ti85_reader.h"

#include <span>
#include <string>
#include <vector>

#include "formats/damaged_file.h"
#include "packet/byte_order.h"

namespace calcport::formats {

using namespace calcport::packet;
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
  if (done_) return std::nullopt;
  if (left_ == 0) {
    // The checksum stands right behind the data section, as the calculator checks it; whatever
    // a transfer program put behind it is never read.
    done_ = true;
    if (ReadLe16(*file_) != sum_)
      throw DamagedFile(file_->Path(), "the checksum does not match the data");
    return std::nullopt;
  }
  if (left_ < kEntryFixedPart) throw EntryPastDataSection();
  uint8_t fixed[kEntryFixedPart];  // n + 4, L, type code, n
  file_->Read(fixed);
  const uint16_t length = Le16At(fixed, 2);
  const uint8_t nameLength = fixed[5];
  const size_t entrySize = kEntryFixedPart + nameLength + kRepeatedLength + length;
  if (entrySize > left_) throw EntryPastDataSection();
  left_ -= entrySize;
  Ti85Entry entry;
  entry.typeCode = fixed[4];
  const std::vector<uint8_t> name = file_->Read(nameLength);
  entry.name.assign(name.begin(), name.end());
  uint8_t repeated[kRepeatedLength];
  file_->Read(repeated);
  entry.data = file_->Read(length);
  for (const std::span<const uint8_t> part :
       {std::span<const uint8_t>(fixed), std::span<const uint8_t>(name),
        std::span<const uint8_t>(repeated), std::span<const uint8_t>(entry.data)})
    sum_ = AddToSum(sum_, part);
  return entry;
}

os::FileError Ti85Reader::EntryPastDataSection() const {
  return DamagedFile(file_->Path(), "an entry runs past the data length");
}

}  // namespace calcport::formats
