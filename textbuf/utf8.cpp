// Telling a text that was written as UTF-8.
#include "textbuf/utf8.h"

#include <cstdint>

namespace calcport::textbuf {

bool HoldsUtf8(const TextBuffer& text) {
  bool beyondAscii = false;
  const size_t size = text.Size();
  for (size_t i = 0; i < size;) {
    const auto lead = static_cast<uint8_t>(text.At(i));
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // The lead byte gives the length; overlong forms, surrogates and values past U+10FFFF are
    // no UTF-8.
    size_t length = 0;
    uint32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, value = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, value = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, value = lead & 0x07;
    else return false;
    if (i + length > size) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<uint8_t>(text.At(i + k));
      if ((next & 0xC0) != 0x80) return false;
      value = value << 6 | (next & 0x3F);
    }
    if ((length == 3 && (value < 0x800 || (value >= 0xD800 && value <= 0xDFFF))) ||
        (length == 4 && (value < 0x10000 || value > 0x10FFFF)))
      return false;
    beyondAscii = true;
    i += length;
  }
  return beyondAscii;
}

}  // namespace calcport::textbuf
