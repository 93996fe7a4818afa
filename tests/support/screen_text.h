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

}  // namespace calcport::testing
