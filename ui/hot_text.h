// Texts with a hot letter marked as "~X~": the letter between tildes is drawn in its own colour
// and chooses the item from the keyboard.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace calcport::ui {

// Columns the text takes on screen, the tildes left out.
int HotLength(std::string_view text);
// The first marked character, upper-cased; 0 when the text has none.
char HotLetter(std::string_view text);
std::string StripHot(std::string_view text);
// Whether a typed character (any case) is the hot letter of the text.
bool IsHotLetter(std::string_view text, uint8_t ch);

}  // namespace calcport::ui
