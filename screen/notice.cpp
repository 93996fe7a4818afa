// A framed notice that waits for a key, and a framed box of lines that does not.
#include "screen/notice.h"

#include <algorithm>
#include <vector>

#include "screen/text_ops.h"

namespace calcport::screen {
namespace {

constexpr int kLeft = 12, kRight = kLeft + static_cast<int>(kNoticeWidth);
// OpenFramedWindow needs its rectangle to end by row 21.
constexpr int kLastRow = 21;

void WholeScreen(terminal::TextScreen& screen) {
  screen.SetWindow(1, 1, terminal::TextScreen::kColumns, terminal::TextScreen::kRows);
}

// Frames rows for the lines (and `extra` rows below them) from `top`; lines that do not fit
// above row 21 are left out.
void OpenBox(terminal::TextScreen& screen, std::span<const std::string_view> lines, int top,
             int extra) {
  const int rows = std::min(static_cast<int>(lines.size()) + extra, kLastRow - top + 1);
  OpenFramedWindow(screen, kLeft, top, kRight, top + std::max(rows, 1) - 1, kWhite, kBlue);
  const int shown = std::max(0, std::min(static_cast<int>(lines.size()), rows - extra));
  for (int i = 0; i < shown; ++i) {
    const std::string_view line = lines[static_cast<size_t>(i)];
    screen.Write(line.substr(0, std::min<size_t>(line.size(), kNoticeWidth)));
    if (i + 1 < rows) screen.EndLine();
  }
}

void Notice(terminal::Console& console, std::span<const std::string_view> lines) {
  terminal::TextScreen& screen = console.Screen();
  OpenBox(screen, lines, 10, 2);
  screen.EndLine();
  screen.Write("Press a key");
  console.ReadKey();
  console.DropPendingKeys();
  WholeScreen(screen);
}

std::vector<std::string_view> Views(std::span<const std::string> lines) {
  return std::vector<std::string_view>(lines.begin(), lines.end());
}

}  // namespace

void ShowNotice(terminal::Console& console, std::initializer_list<std::string_view> lines) {
  Notice(console, std::span<const std::string_view>(lines.begin(), lines.size()));
}

void ShowNotice(terminal::Console& console, std::span<const std::string> lines) {
  Notice(console, Views(lines));
}

void DrawNoticeBox(terminal::Console& console, std::span<const std::string> lines, int top) {
  const std::vector<std::string_view> views = Views(lines);
  OpenBox(console.Screen(), views, top, 0);
  WholeScreen(console.Screen());
}

}  // namespace calcport::screen
