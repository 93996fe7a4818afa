// Texts with hot letters.
#include "ui/hot_text.h"

#include <cctype>

namespace calcport::ui {

// Reads texts with tilde marks: the length and the plain text leave out every tilde, while the hot
// letter comes from the first one.
int HotLength(std::string_view text) {
  int length = 0;
  for (char c : text)
    if (c != '~') ++length;
  return length;
}

char HotLetter(std::string_view text) {
  const size_t tilde = text.find('~');
  // A tilde at the end or a doubled one marks nothing.
  if (tilde == std::string_view::npos || tilde + 1 >= text.size() || text[tilde + 1] == '~')
    return 0;
  return static_cast<char>(std::toupper(static_cast<unsigned char>(text[tilde + 1])));
}

std::string StripHot(std::string_view text) {
  std::string plain;
  for (char c : text)
    if (c != '~') plain += c;
  return plain;
}

bool IsHotLetter(std::string_view text, uint8_t ch) {
  const char hot = HotLetter(text);
  // The zero test keeps character 0 from matching an unmarked text.
  return hot != 0 && std::toupper(ch) == static_cast<unsigned char>(hot);
}

}  // namespace calcport::ui
