// Code page 437, the PC's character set, as Unicode: every byte is a glyph on the PC screen.
#pragma once

#include <cstdint>
#include <optional>

namespace calcport::terminal {

// The glyph the PC shows for a byte. 0x01..0x1F and 0x7F are the PC's pictures (smileys, card
// suits, arrows, the house), not control codes; 0x00 shows as a blank.
char32_t Cp437ToUnicode(uint8_t byte);

// The CP437 byte for a typed or pasted character, or nothing when the code page has no such
// character. Blank (0x00 and 0xFF both show as blanks) comes back as the space 0x20 and the
// no-break space 0xFF.
std::optional<uint8_t> UnicodeToCp437(char32_t ch);

}  // namespace calcport::terminal
