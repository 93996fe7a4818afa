// Word wrap.
#include "platform/terminal/text_wrap.h"

#include <algorithm>

namespace calcport::terminal {

std::vector<std::string> WrapWords(std::string_view text, size_t width) {
  const size_t w = std::max<size_t>(width, 1);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    if (text.size() - at <= w) {
      lines.emplace_back(text.substr(at));
      break;
    }
    // The search includes the character just past the line, so a space there allows a full line:
    // "one two three" at width 7 gives "one two" and "three".
    size_t cut = text.rfind(' ', at + w);
    if (cut == std::string_view::npos || cut <= at) cut = at + w;
    lines.emplace_back(text.substr(at, cut - at));
    at = cut;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  return lines;
}

}  // namespace calcport::terminal
