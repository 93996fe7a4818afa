// The reader walk over a TI-85 file.
#include "formats/ti85_reader.h"

#include "formats/byte_order.h"

namespace calcport::formats {

std::optional<Ti85Entry> Ti85Reader::Next() {
  if (done_) return std::nullopt;
  if (!started_) {
    started_ = true;
    file_->Skip(kTi85HeaderLength + 2);  // front part, D, and the first entry's n + 4
  } else {
    file_->Skip(2);  // the next entry's n + 4, or the checksum
    if (file_->AtEnd()) {
      done_ = true;
      return std::nullopt;
    }
  }
  Ti85Entry entry;
  const uint16_t length = ReadLe16(*file_);
  entry.typeCode = file_->ReadByte();
  const uint8_t nameLength = file_->ReadByte();
  entry.name.resize(nameLength);
  for (char& c : entry.name) c = static_cast<char>(file_->ReadByte());
  file_->Skip(2);  // L repeated
  entry.data = file_->Read(length);
  return entry;
}

}  // namespace calcport::formats
