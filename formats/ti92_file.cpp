// The reader of TI-92 record files, and the readers of TI-92 files by layout.
#include "formats/ti92_file.h"

#include <algorithm>
#include <string>

#include "formats/ti68k_file.h"
#include "packet/byte_order.h"

namespace calcport::formats {

using namespace calcport::packet;
namespace {

constexpr uint64_t kHeaderLength = 58;
constexpr size_t kTrailerLength = 4;

}  // namespace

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
  if (layout == Ti92Layout::kIndexed) return std::make_unique<Ti68kFileReader>(file);
  return std::make_unique<Ti92RecordReader>(file);
}

}  // namespace calcport::formats
