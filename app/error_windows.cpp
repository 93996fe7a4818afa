// The error windows of the main loop.
#include "app/error_windows.h"

#include <string>
#include <string_view>

#include "screen/text_ops.h"

namespace calcport::app {

using namespace screen;

namespace {

// Both edges belong to the window, so the width is 68 - 12 + 1 = 57 columns.
constexpr int kLeft = 12, kRight = 68;  // the error windows' columns
constexpr int kWidth = kRight - kLeft + 1;

// A text cut to the window's width, keeping its end (the file name of a long path).
std::string Fit(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  // The dots count towards the width: at 55, a 60-character path keeps its last 52 characters. The
  // subtraction is unsigned, so the width must be at least 3.
  return "..." + std::string(text.substr(text.size() - (width - 3)));
}

void ShowFramedMessage(terminal::Console& console, std::string_view title,
                       std::initializer_list<std::string_view> lines) {
  terminal::TextScreen& screen = console.Screen();
  int shown = 0;
  // Empty lines take no row, so a missing hint leaves no gap. Two lines give rows 9 to 14: title,
  // blank, the two lines, blank, prompt.
  for (std::string_view line : lines) shown += line.empty() ? 0 : 1;
  OpenFramedWindow(screen, kLeft, 9, kRight, 9 + shown + 3, kWhite, kRed);
  screen.WriteLine(" " + Fit(title, kWidth - 2));
  screen.EndLine();
  for (std::string_view line : lines)
    if (!line.empty()) screen.WriteLine(" " + Fit(line, kWidth - 2));
  screen.EndLine();
  screen.Write(" Press a key");
  console.ReadKey();
  // An extended key is two bytes; its scan code, left pending, would be read as a command by the
  // next screen.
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
  // WaitKey returns without taking the key, so the caller must; ReportTransfer drops it.
  console.WaitKey();
  screen.SetWindow(1, 1, terminal::TextScreen::kColumns, terminal::TextScreen::kRows);
}

void ShowFileError(terminal::Console& console, const os::FileError& error) {
  ShowFramedMessage(console, "File error", {error.Path(), error.Reason()});
}

void ShowDeviceError(terminal::Console& console, const os::DeviceError& error) {
  ShowFramedMessage(console, "The link port cannot be used",
                    {error.Path(), error.Reason(), error.Hint()});
}

}  // namespace calcport::app
