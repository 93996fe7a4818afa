// The error windows of the main loop.
#include "screen/error_windows.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "screen/text_ops.h"

namespace calcport::screen {

using namespace screen;

namespace {

constexpr int kLeft = 12, kRight = 68;  // the error windows' columns
constexpr size_t kTextColumns = kRight - kLeft + 1 - 2;  // a space on each side
// The frame takes a row above the window; it is drawn in a window that reaches four rows below
// it, which must lie on the screen.
constexpr int kFirstRow = 2, kLastRow = terminal::TextScreen::kRows - 4;
constexpr int kUsualTop = 9;

// A window with a title, the given texts each wrapped over as many lines as it needs, and
// "Press a key". It grows upwards from row 9 when the texts are long; only texts longer than
// the whole screen lose their end, marked with "...".
void ShowFramedMessage(terminal::Console& console, std::string_view title,
                       std::initializer_list<std::string_view> texts) {
  terminal::TextScreen& screen = console.Screen();
  std::vector<std::string> lines;
  for (std::string_view text : texts)
    for (std::string& line : WrapWords(text, kTextColumns)) lines.push_back(std::move(line));
  // Title, blank, the lines, blank, "Press a key".
  constexpr size_t kMostLines = kLastRow - kFirstRow + 1 - 4;
  if (lines.size() > kMostLines) {
    lines.resize(kMostLines);
    std::string& last = lines.back();
    last = last.substr(0, std::min(last.size(), kTextColumns - 3)) + "...";
  }
  const int rows = static_cast<int>(lines.size()) + 4;
  const int top = std::min(kUsualTop, kLastRow - rows + 1);
  OpenFramedWindow(screen, kLeft, top, kRight, top + rows - 1, kWhite, kRed);
  screen.WriteLine(" " + std::string(title));
  screen.EndLine();
  for (const std::string& line : lines) screen.WriteLine(" " + line);
  screen.EndLine();
  screen.Write(" Press a key");
  console.ReadKey();
  console.DropPendingKeys();
  screen.SetWindow(1, 1, terminal::TextScreen::kColumns, terminal::TextScreen::kRows);
}

}  // namespace

void ShowTransmitError(terminal::Console& console) {
  terminal::TextScreen& screen = console.Screen();
  OpenFramedWindow(screen, 28, 12, 52, 12, kWhite, kBlue);
  screen.Write("    Transmit Error !   ");
  console.ReadKey();
  while (console.KeyPressed()) console.ReadKey();
  console.WaitKey();
  screen.SetWindow(1, 1, terminal::TextScreen::kColumns, terminal::TextScreen::kRows);
}

void ShowFileError(terminal::Console& console, const os::FileError& error) {
  ShowFramedMessage(console, "File error", {error.Path(), error.Reason()});
}

void ShowDeviceError(terminal::Console& console, const os::DeviceError& error) {
  if (error.IsInUse())
    ShowFramedMessage(console, "The link port cannot be used", {error.what(), error.Hint()});
  else
    ShowFramedMessage(console, "The link port cannot be used",
                      {error.Path(), error.Reason(), error.Hint()});
}

}  // namespace calcport::screen
