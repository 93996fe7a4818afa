// The text of an error window (a frame from column 11 to 69), as the tests read it.
#pragma once

#include <string>
#include <vector>

#include "platform/terminal/text_screen.h"

namespace calcport::testing {

// The window's text rows (between the frame's sides, columns 12 to 68) from the title down.
inline std::vector<std::string> ErrorWindowRows(const terminal::TextScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) {
    if (screen.RowText(row)[10] != '\xBA') continue;  // the frame's left side
    std::string text = screen.RowText(row).substr(11, 57);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.push_back(text);
  }
  return rows;
}

// The rows between the title and "Press a key", joined by spaces.
inline std::string ErrorWindowBody(const terminal::TextScreen& screen) {
  const std::vector<std::string> rows = ErrorWindowRows(screen);
  std::string body;
  for (size_t i = 2; i + 2 < rows.size(); ++i) body += (body.empty() ? "" : " ") + rows[i].substr(1);
  return body;
}

}  // namespace calcport::testing
