// The screen model as text, for what a failed check prints.
#pragma once

#include <string>

#include "platform/terminal/text_screen.h"

namespace calcport::testing {

// The screen's rows, trailing spaces cut, one line each.
inline std::string ScreenText(const terminal::TextScreen& screen) {
  std::string text;
  for (int row = 1; row <= terminal::TextScreen::kRows; ++row) text += screen.RowTrimmed(row) + "\n";
  return text;
}

// What a field `width` columns wide shows of a path: all of it when it fits, else "..." and the
// path's end, which tells directories apart. The scratch directories of the tests live under
// TMPDIR, whose length is the machine's choice.
inline std::string PathInField(const std::string& path, size_t width) {
  if (path.size() <= width) return path;
  return "..." + path.substr(path.size() - (width - 3));
}

}  // namespace calcport::testing
