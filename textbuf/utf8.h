// Telling a text that was written as UTF-8, which the editor shows byte by byte in CP437.
#pragma once

#include "textbuf/text_buffer.h"

namespace calcport::textbuf {

// True when the text is well-formed UTF-8 and holds at least one character beyond ASCII: a
// text written on a UTF-8 system, whose accented letters show as two or three CP437 glyphs.
// Plain ASCII is not, nor are CP437 texts, whose bytes above 0x7F rarely form UTF-8.
bool HoldsUtf8(const TextBuffer& text);

}  // namespace calcport::textbuf
