/*
 * Draws into the screen of a headless terminal and reads back the cells, colours and cursor that
 * the text helpers leave there. The sound cues play on the same terminal, which records each tone
 * against its own clock. Writing and moving the cursor use window coordinates, while cells and
 * rows are read back in screen coordinates. Splitting a name into its 8.3 parts needs no screen
 * and runs as a plain table.
 */
#include "screen/text_ops.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/terminal/console.h"
#include "platform/terminal/headless_terminal.h"

namespace calcport::screen {
namespace {

using terminal::RecordedTone;

// The order of the members matters: the console is built on the terminal, and the screen reference
// is taken from the console.
struct Screen : ::testing::Test {
  terminal::HeadlessTerminal terminal;
  terminal::Console console{terminal};
  terminal::TextScreen& screen = console.Screen();
};

TEST_F(Screen, TwoColourLineColoursBoxCharactersApart) {
  screen.SetWindow(1, 1, 80, 25);
  // The literal is in two pieces because a hex escape takes every hex digit after it, so the b
  // would otherwise become part of the number.
  WriteTwoColourLine(screen, kWhite, kYellow, kBlack, "a\xBA" "b");
  EXPECT_EQ(screen.At(1, 1).Foreground(), kWhite);
  EXPECT_EQ(screen.At(2, 1).Foreground(), kYellow);
  EXPECT_EQ(screen.At(3, 1).Foreground(), kWhite);
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST_F(Screen, TwoColourLineWithEmptyTextOnlyEndsTheLine) {
  screen.MoveTo(5, 3);
  WriteTwoColourLine(screen, kWhite, kYellow, kBlack, "");
  EXPECT_EQ(screen.RowTrimmed(3), "");
  EXPECT_EQ(screen.CursorRow(), 4);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST_F(Screen, OneRowFramedWindowHasItsFrameAroundIt) {
  OpenFramedWindow(screen, 28, 12, 52, 12, kWhite, kBlue);
  EXPECT_EQ(screen.Window(), (terminal::Rect{28, 12, 52, 12}));
  EXPECT_EQ(screen.At(27, 11).ch, 0xC9);
  EXPECT_EQ(screen.At(53, 11).ch, 0xBB);
  EXPECT_EQ(screen.At(27, 12).ch, 0xBA);
  EXPECT_EQ(screen.At(53, 12).ch, 0xBA);
  EXPECT_EQ(screen.At(27, 13).ch, 0xC8);
  EXPECT_EQ(screen.At(53, 13).ch, 0xBC);
  for (int x = 28; x <= 52; ++x) {
    EXPECT_EQ(screen.At(x, 11).ch, 0xCD) << x;
    EXPECT_EQ(screen.At(x, 13).ch, 0xCD) << x;
    EXPECT_EQ(screen.At(x, 12), (terminal::Cell{' ', 0x1F})) << x;
  }
  // Nothing beyond the frame was touched, and the window's cursor is at its (1,1).
  EXPECT_EQ(screen.At(54, 11).ch, ' ');
  EXPECT_EQ(screen.At(27, 14).ch, ' ');
  EXPECT_EQ(screen.CursorScreenColumn(), 28);
  EXPECT_EQ(screen.CursorScreenRow(), 12);
}

TEST_F(Screen, WholeScreenWindowIsClearedWithoutFrame) {
  screen.Write("junk");
  OpenFramedWindow(screen, 1, 1, 80, 25, kLightGrey, kBlack);
  EXPECT_EQ(screen.Window(), (terminal::Rect{1, 1, 80, 25}));
  for (int y = 1; y <= 25; ++y) EXPECT_EQ(screen.RowTrimmed(y), "") << y;
}

TEST_F(Screen, DoubleFrameLeavesInsideAndParksCursor) {
  screen.SetWindow(10, 5, 30, 15);
  screen.MoveTo(3, 3);
  screen.Write("x");
  DrawDoubleFrame(screen, kYellow, kBlack, 6, 4);
  // Screen column 10 is index 9 of the row. A frame 6 wide and 4 high from the window's corner
  // (10,5) covers rows 5 to 8, so the x at window (3,3), which is screen (12,7), lies inside it.
  EXPECT_EQ(screen.RowText(5).substr(9, 6), "\xC9\xCD\xCD\xCD\xCD\xBB");
  EXPECT_EQ(screen.RowText(8).substr(9, 6), "\xC8\xCD\xCD\xCD\xCD\xBC");
  EXPECT_EQ(screen.At(12, 7).ch, 'x');
  EXPECT_EQ(screen.CursorColumn(), 2);
  EXPECT_EQ(screen.CursorRow(), 2);
}

TEST(SplitName83, PadsAndCutsBothParts) {
  struct Case { const char* name; const char* base; const char* extension; };
  const Case cases[] = {
      {"README", "README  ", "   "},
      {"LONGFILENAME", "LONGFILE", "   "},
      {"A.B", "A       ", "B  "},
      {"PROG.85P", "PROG    ", "85P"},
      {"AB.C.DEF", "AB      ", "C.D"},
      {"", "        ", "   "},
      {"..", "        ", ".  "},
      {"verylongname.text", "verylong", "tex"},
  };
  // A name is split at its first dot: AB.C.DEF leaves C.DEF as the extension, cut to C.D. In the
  // name of two dots the base is empty and the second dot is the extension.
  for (const Case& c : cases) {
    const Name83 split = SplitName83(c.name);
    EXPECT_EQ(split.base, c.base) << c.name;
    EXPECT_EQ(split.extension, c.extension) << c.name;
  }
}

TEST_F(Screen, CuesZeroAndFourAreSilent) {
  for (int16_t cue : {int16_t{0}, int16_t{4}, int16_t{-1}}) {
    terminal.ClearTones();
    const int64_t before = terminal.NowMs();
    PlayCue(console, cue);
    EXPECT_TRUE(terminal.Tones().empty()) << cue;
    EXPECT_FALSE(terminal.Sounding()) << cue;
    EXPECT_EQ(terminal.NowMs(), before) << cue;
  }
}

TEST_F(Screen, CueOneIsAFallingSweepOfFiftySteps) {
  PlayCue(console, 1);
  const auto tones = terminal.Tones();
  ASSERT_EQ(tones.size(), 50u);
  // The pitch is cut to whole hertz, not rounded: step 49 gives 10 * sqrt(2450) = 494.97, recorded
  // as 494, and step 1 gives 70.7, recorded as 70.
  for (int i = 50; i >= 1; --i) {
    const RecordedTone& tone = tones[50 - i];
    EXPECT_EQ(tone.hz, static_cast<int>(10.0 * std::sqrt(50.0 * i))) << i;
    EXPECT_EQ(tone.durationMs, 10) << i;
  }
  EXPECT_EQ(tones.front().hz, 500);
  EXPECT_EQ(tones[1].hz, 494);
  EXPECT_EQ(tones.back().hz, 70);
  EXPECT_FALSE(terminal.Sounding());
}

TEST_F(Screen, CueTwoAndThreePlayTheirTones) {
  PlayCue(console, 2);
  EXPECT_EQ(terminal.Tones(), (std::vector<RecordedTone>{{1000, 0, 100}}));
  terminal.ClearTones();
  // ClearTones drops the records but the clock runs on, so this cue starts at 100 ms, where cue 2
  // ended.
  PlayCue(console, 3);
  EXPECT_EQ(terminal.Tones(), (std::vector<RecordedTone>{
                                  {659, 100, 250}, {659, 350, 250}, {659, 600, 250},
                                  {523, 850, 750}}));
  EXPECT_FALSE(terminal.Sounding());
}

}  // namespace
}  // namespace calcport::screen
