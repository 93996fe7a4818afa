// The name prompts.
#include "screen/name_prompt.h"

#include "screen/text_ops.h"

namespace calcport::screen {
namespace {

constexpr uint8_t kBackspace = 0x08, kEnter = 0x0D, kEscape = 0x1B;

void EraseBehindCursor(terminal::TextScreen& screen) {
  if (screen.CursorColumn() == 1) return;
  screen.MoveTo(screen.CursorColumn() - 1, screen.CursorRow());
  screen.Write(' ');
  screen.MoveTo(screen.CursorColumn() - 1, screen.CursorRow());
}

}  // namespace

std::string ReadName(terminal::Console& console, size_t maxLength) {
  terminal::TextScreen& screen = console.Screen();
  std::string line;
  for (;;) {
    const uint8_t b = console.ReadKey();
    if (b == 0) {  // an extended key: its scan code is not text
      console.ReadKey();
      continue;
    }
    if (b == kEnter) break;
    if (b == kEscape && line.empty()) break;
    if (b == kBackspace || b == kEscape) {
      do {
        if (line.empty()) break;
        line.pop_back();
        EraseBehindCursor(screen);
      } while (b == kEscape);
      continue;
    }
    if (b < 0x20 || line.size() >= maxLength) continue;
    line.push_back(static_cast<char>(b));
    screen.Write(b);
  }
  screen.EndLine();
  return line;
}

std::string AskVariableName(terminal::Console& console) {
  terminal::TextScreen& screen = console.Screen();
  OpenFramedWindow(screen, 30, 10, 50, 13, kWhite, kBlue);
  screen.WriteLine("       Var name     ");
  std::string name = ReadName(console, 255);
  OpenFramedWindow(screen, 1, 1, 80, 25, kLightGrey, kBlack);
  return name;
}

}  // namespace calcport::screen
