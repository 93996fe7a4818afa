// A framed notice that waits for a key.
#include "screen/notice.h"

#include <algorithm>

#include "screen/text_ops.h"

namespace calcport::screen {

void ShowNotice(terminal::Console& console, std::initializer_list<std::string_view> lines) {
  terminal::TextScreen& screen = console.Screen();
  constexpr int kLeft = 12, kRight = 68;
  const int rows = static_cast<int>(lines.size()) + 2;
  OpenFramedWindow(screen, kLeft, 10, kRight, 10 + rows - 1, kWhite, kBlue);
  for (std::string_view line : lines)
    screen.WriteLine(line.substr(0, std::min<size_t>(line.size(), kRight - kLeft)));
  screen.EndLine();
  screen.Write("Press a key");
  console.ReadKey();
  console.DropPendingKeys();
  screen.SetWindow(1, 1, terminal::TextScreen::kColumns, terminal::TextScreen::kRows);
}

}  // namespace calcport::screen
