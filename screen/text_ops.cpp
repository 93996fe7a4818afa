// Text-screen and sound helpers.
#include "screen/text_ops.h"

#include <cmath>

namespace calcport::screen {

using terminal::TextScreen;

// Drawing helpers for the text screen, sound cues for the console and a splitter for file names.
// The drawing calls leave the screen's colours, cursor or current window changed, so a caller that
// needs the old state saves it first. Frames are drawn from (1,1) of the current window, so
// OpenFramedWindow sets an outer window before the frame and the inner one after it.
void SetColors(TextScreen& screen, uint8_t foreground, uint8_t background) {
  screen.SetForeground(foreground);
  screen.SetBackground(background);
}

void WriteAt(TextScreen& screen, uint8_t foreground, uint8_t background, int column, int row,
             std::string_view text) {
  SetColors(screen, foreground, background);
  screen.MoveTo(column, row);
  screen.Write(text);
}

void WriteTwoColourLine(TextScreen& screen, uint8_t textColour, uint8_t frameColour,
                        uint8_t background, std::string_view text) {
  for (char c : text) {
    // Where char is signed, a box character is negative and would fail this test without the cast.
    const bool frame = static_cast<uint8_t>(c) > 0x7F;
    SetColors(screen, frame ? frameColour : textColour, background);
    screen.Write(static_cast<uint8_t>(c));
  }
  screen.EndLine();
}

void DrawDoubleFrame(TextScreen& screen, uint8_t foreground, uint8_t background, int width,
                     int height) {
  SetColors(screen, foreground, background);
  const std::string bar(static_cast<size_t>(width - 2), kHorizontal);
  screen.MoveTo(1, 1);
  screen.Write(kTopLeft);
  screen.Write(bar);
  screen.Write(kTopRight);
  for (int row = 2; row < height; ++row) {
    screen.MoveTo(1, row);
    screen.Write(kVertical);
    screen.MoveTo(width, row);
    screen.Write(kVertical);
  }
  screen.MoveTo(1, height);
  screen.Write(kBottomLeft);
  screen.Write(bar);
  screen.Write(kBottomRight);
  screen.MoveTo(2, 2);
}

void OpenFramedWindow(TextScreen& screen, int x1, int y1, int x2, int y2, uint8_t foreground,
                      uint8_t background) {
  const bool wholeScreen =
      x1 == 1 && y1 == 1 && x2 == TextScreen::kColumns && y2 == TextScreen::kRows;
  if (!wholeScreen) {
    // The frame's window reaches four columns and rows past the rectangle, so that writing the
    // right-hand and bottom corners never wraps or scrolls it.
    screen.SetWindow(x1 - 1, y1 - 1, x2 + 4, y2 + 4);
    // For (28,12)-(52,12) the frame is 27 by 3 and starts at (27,11), so it ends at column 53, row
    // 13, one past the rectangle.
    DrawDoubleFrame(screen, foreground, background, x2 - x1 + 3, y2 - y1 + 3);
  }
  screen.SetWindow(x1, y1, x2, y2);
  SetColors(screen, foreground, background);
  screen.Clear();
}

namespace {

void Tone(terminal::Console& console, int hz, int ms) {
  if (console.HasSpeaker()) console.Sound(hz);
  console.Delay(ms);
  if (console.HasSpeaker()) console.NoSound();
}

}  // namespace

void PlayCue(terminal::Console& console, int16_t cue) {
  if (cue >= 1 && cue <= 3 && !console.HasSpeaker()) console.Bell();
  switch (cue) {
    case 1:
      for (int i = 50; i >= 1; --i) {
        // The pitch falls from 500 Hz at i = 50 to 70 Hz at i = 1, in 50 steps of 10 ms.
        if (console.HasSpeaker()) console.Sound(static_cast<int>(10.0 * std::sqrt(50.0 * i)));
        console.Delay(10);
      }
      break;
    case 2:
      Tone(console, 1000, 100);
      break;
    case 3:
      for (int i = 0; i < 3; ++i) Tone(console, 659, 250);
      Tone(console, 523, 750);
      break;
    default:
      break;
  }
  // The sweep in case 1 leaves its last tone sounding until this call.
  if (console.HasSpeaker()) console.NoSound();
}

Name83 SplitName83(std::string_view name) {
  const size_t dot = name.find('.');
  // Without a dot, find returns npos and the minimum is 8. "archive.tar.gz" gives "archive" padded
  // to 8, and "tar".
  std::string base(name.substr(0, std::min<size_t>(dot, 8)));
  std::string extension;
  // A dot at the very end is allowed: substr from the size is empty, and the padding below makes
  // it three spaces.
  if (dot != std::string_view::npos) extension = std::string(name.substr(dot + 1, 3));
  base.resize(8, ' ');
  extension.resize(3, ' ');
  return {base, extension};
}

}  // namespace calcport::screen
