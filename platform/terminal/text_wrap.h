// Word wrap: a text broken into the lines of a window or a message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace calcport::terminal {

// Lines of at most `width` columns (a width of 0 counts as 1), broken at the last space that
// leaves a line within the width, and inside a word only where the word is longer than a line
// (a long path). Spaces inside a line stay as they are; those where a line breaks go, and
// nothing else is left out. An empty text gives no line.
std::vector<std::string> WrapWords(std::string_view text, size_t width);

}  // namespace calcport::terminal
