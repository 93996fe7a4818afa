// The two readers of TI-92 variable files.
#include "formats/ti92_file.h"

#include <algorithm>
#include <string>

#include "packet/byte_order.h"

namespace calcport::formats {

using namespace calcport::packet;
namespace {

constexpr uint64_t kHeaderLength = 58;
constexpr uint64_t kFirstEntry = 60;
constexpr uint64_t kEntryLength = 16;
constexpr size_t kIndexedNameLength = 8;
constexpr size_t kTrailerLength = 4;

}  // namespace

std::optional<Ti92Variable> Ti92IndexedReader::Next() {
  if (!started_) {
    started_ = true;
    file_->Seek(kHeaderLength);
    count_ = ReadLe16(*file_);
  }
  while (next_ < count_) {
    file_->Seek(kFirstEntry + kEntryLength * next_++);
    uint8_t entry[kEntryLength];
    file_->Read(entry);
    const uint32_t offset = Le32At(entry, 0);
    Ti92Variable variable;
    variable.typeCode = entry[12];
    if (variable.typeCode == kTi92FolderType) continue;
    // The first byte is always part of the name, even a zero; the name ends at the first zero
    // among the other seven. A field of eight zeros holds no name at all.
    size_t length = 1;
    while (length < kIndexedNameLength && entry[4 + length] != 0) ++length;
    if (std::all_of(entry + 4, entry + 4 + kIndexedNameLength, [](uint8_t b) { return b == 0; }))
      throw DamagedFile(file_->Path(), "entry " + std::to_string(next_) + " has no name");
    variable.name.assign(entry + 4, entry + 4 + length);
    file_->Seek(offset);
    file_->Skip(4);
    uint8_t sizeField[2];
    file_->Read(sizeField);
    const uint16_t size = Be16At(sizeField, 0);
    budget_.TakeVariable(file_->Path(), size);
    variable.contents = file_->Read(size);
    // Behind the contents, the checksum that the calculator checks: the sum of the size field
    // and the contents.
    const uint16_t sum = AddToSum(AddToSum(0, sizeField), variable.contents);
    if (ReadLe16(*file_) != sum)
      throw DamagedFile(file_->Path(), "the checksum of entry " + std::to_string(next_) +
                                           " does not match its data");
    return variable;
  }
  return std::nullopt;
}

std::optional<Ti92Variable> Ti92RecordReader::Next() {
  if (done_) return std::nullopt;
  if (!started_) {
    started_ = true;
    file_->Skip(kHeaderLength);
  } else {
    // The trailer behind the previous record: a further record follows only when all four bytes
    // are there, the last of them is 0, and the file goes on.
    uint8_t last = 0xFF;
    for (size_t i = 0; i < kTrailerLength && !file_->AtEnd(); ++i) last = file_->ReadByte();
    if (file_->AtEnd() || last != 0) {
      done_ = true;
      return std::nullopt;
    }
  }
  Ti92Variable variable;
  variable.typeCode = file_->ReadByte();
  const uint8_t nameLength = file_->ReadByte();
  if (nameLength == 0)
    throw DamagedFile(file_->Path(), "the record at byte " + std::to_string(file_->Position() - 2) +
                                         " has no name");
  variable.name.resize(nameLength);
  for (char& c : variable.name) c = static_cast<char>(file_->ReadByte());
  file_->Skip(1);
  const uint16_t size = ReadBe16(*file_);
  budget_.TakeVariable(file_->Path(), size);
  variable.contents = file_->Read(size);
  return variable;
}

std::unique_ptr<Ti92Reader> ReadTi92File(files::ByteFile& file, Ti92Layout layout) {
  if (layout == Ti92Layout::kIndexed) return std::make_unique<Ti92IndexedReader>(file);
  return std::make_unique<Ti92RecordReader>(file);
}

}  // namespace calcport::formats
