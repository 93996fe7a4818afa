// Text-screen and sound helpers shared by every screen of the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/console.h"
#include "platform/terminal/text_screen.h"
#include "platform/terminal/text_wrap.h"

namespace calcport::screen {

// CP437 double-line box characters.
inline constexpr char kTopLeft = '\xC9', kHorizontal = '\xCD', kTopRight = '\xBB',
                      kVertical = '\xBA', kBottomLeft = '\xC8', kBottomRight = '\xBC',
                      kTeeDown = '\xCB', kTeeUp = '\xCA';

// PC text colours.
enum Colour : uint8_t {
  kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6,
  kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9, kLightGreen = 10, kLightCyan = 11,
  kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15,
};

void SetColors(terminal::TextScreen& screen, uint8_t foreground, uint8_t background);

// Colours, cursor to (column, row) of the current window, then the text; the line is not ended.
void WriteAt(terminal::TextScreen& screen, uint8_t foreground, uint8_t background, int column,
             int row, std::string_view text);

// Each character in the frame colour when its code is above 0x7F (the box characters), else in
// the text colour; then the line is ended.
void WriteTwoColourLine(terminal::TextScreen& screen, uint8_t textColour, uint8_t frameColour,
                        uint8_t background, std::string_view text);

// A double-line frame of width x height with its top-left corner at (1,1) of the current window;
// the cursor is left at (2,2).
void DrawDoubleFrame(terminal::TextScreen& screen, uint8_t foreground, uint8_t background,
                     int width, int height);

// Frames the screen rectangle (x1,y1)-(x2,y2), makes it the current window and clears it.
// The whole screen (1,1)-(80,25) gets no frame.
void OpenFramedWindow(terminal::TextScreen& screen, int x1, int y1, int x2, int y2,
                      uint8_t foreground, uint8_t background);

// Cue 1: falling sweep; 2: short beep; 3: a little tune. Any other number silences the speaker.
// Returns after the whole cue. Without a speaker the cue rings the bell once and takes as long.
void PlayCue(terminal::Console& console, int16_t cue);

// The screens wrap their texts as every window does (platform/terminal/text_wrap.h).
using terminal::WrapWords;

struct Name83 {
  std::string base;       // exactly 8 characters
  std::string extension;  // exactly 3 characters
};
// Splits at the first dot: base cut or padded to 8, extension the 3 characters after the dot.
Name83 SplitName83(std::string_view name);

}  // namespace calcport::screen
