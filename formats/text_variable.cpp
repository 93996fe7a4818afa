// Encoding text files as TI-92 text variables.
#include "formats/text_variable.h"

namespace calcport::formats {
namespace {

constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kLineMark = 0x20;
constexpr uint8_t kBackslash = '\\';

// Behind a backslash just read: appends the escape's value, or the backslash itself when no
// closing backslash follows, in which case the file is put back right behind it.
void EncodeEscape(files::ByteFile& file, std::vector<uint8_t>& out) {
  const uint64_t behindBackslash = file.Position();
  uint8_t value = 0;
  while (!file.AtEnd()) {
    const uint8_t b = file.ReadByte();
    if (b == kBackslash) {
      out.push_back(value);
      return;
    }
    value = static_cast<uint8_t>(value * 10 + b - 48);
  }
  file.Seek(behindBackslash);
  out.push_back(kBackslash);
}

}  // namespace

Ti92Variable EncodeTextFile(files::ByteFile& file, std::string name) {
  file.Seek(0);
  std::vector<uint8_t> out = {0, 0, kLineMark};
  while (!file.AtEnd()) {
    uint8_t b = file.ReadByte();
    if (b == kLineFeed) {  // a Linux line end
      out.push_back(kCarriageReturn);
      out.push_back(kLineMark);
      continue;
    }
    if (b == kCarriageReturn) {
      out.push_back(kCarriageReturn);
      out.push_back(kLineMark);
      if (file.AtEnd()) break;
      b = file.ReadByte();  // the line feed of the pair
      if (b != kBackslash) continue;
    }
    if (b == kBackslash) {
      EncodeEscape(file, out);
      continue;
    }
    out.push_back(b);
  }
  const size_t textLength = out.size() - 3;
  const auto cursor = static_cast<uint16_t>(textLength + 1);
  out[0] = static_cast<uint8_t>(cursor >> 8);
  out[1] = static_cast<uint8_t>(cursor & 0xFF);
  out.push_back(0x00);
  out.push_back(0xE0);
  return Ti92Variable{kTi92TextType, std::move(name), std::move(out)};
}

}  // namespace calcport::formats
