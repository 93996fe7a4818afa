#include "platform/terminal/console.h"

#include <gtest/gtest.h>

#include "platform/terminal/headless_terminal.h"
#include "platform/terminal/keys.h"

namespace calcport::terminal {
namespace {

TEST(DosBytes, ExtendedKeysAreZeroAndScanCode) {
  struct Case { InputEvent event; std::vector<uint8_t> bytes; const char* what; };
  const Case cases[] = {
      {KeyEvent::Of(Key::F1), {0, 0x3B}, "F1"},
      {KeyEvent::Of(Key::F10), {0, 0x44}, "F10"},
      {KeyEvent::Of(Key::Up), {0, 0x48}, "Up"},
      {KeyEvent::Of(Key::PgDn), {0, 0x51}, "PgDn"},
      {KeyEvent::Of(Key::Del), {0, 0x53}, "Del"},
      {KeyEvent::Of(Key::Enter), {0x0D}, "Enter"},
      {KeyEvent::Of(Key::Esc), {0x1B}, "Esc"},
      {KeyEvent::Char('s'), {'s'}, "s"},
      {KeyEvent::Char(0x82), {0x82}, "e acute"},
      {KeyEvent::Char('x', kAlt), {0, 0x2D}, "Alt+X"},
      {KeyEvent::Char('c', kCtrl), {0x03}, "Ctrl+C"},
      {KeyEvent::Of(Key::F3, kAlt), {0, 0x6A}, "Alt+F3"},
      {KeyEvent::Of(Key::F6, kShift), {0, 0x59}, "Shift+F6"},
      {KeyEvent::Of(Key::F5, kCtrl), {0, 0x62}, "Ctrl+F5"},
      {MouseEvent{}, {}, "mouse"},
      {ResizeEvent{}, {}, "resize"},
  };
  for (const Case& c : cases) EXPECT_EQ(DosBytes(c.event), c.bytes) << c.what;
}

struct ConsoleTest : ::testing::Test {
  HeadlessTerminal terminal;
  Console console{terminal};
  TextScreen& screen = console.Screen();
};

TEST_F(ConsoleTest, EveryByteOfAnExtendedKeyIsReadOnItsOwn) {
  terminal.PushKey(Key::F2);
  terminal.Type("a");
  ASSERT_TRUE(console.KeyPressed());
  EXPECT_EQ(console.ReadKey(), 0);
  ASSERT_TRUE(console.KeyPressed());
  EXPECT_EQ(console.ReadKey(), 0x3C);
  EXPECT_EQ(console.ReadKey(), 'a');
  EXPECT_FALSE(console.KeyPressed());
  EXPECT_THROW(console.ReadKey(), ScriptExhausted);
}

TEST_F(ConsoleTest, LineInputEchoesAndEditsAndEndsTheLine) {
  screen.MoveTo(3, 4);
  terminal.Type("abc\bd");
  terminal.PushKey(Key::F1);  // extended keys are not text
  terminal.Type("e\r");
  EXPECT_EQ(console.ReadLine(), "abde");
  EXPECT_EQ(screen.RowTrimmed(4), "  abde");
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST_F(ConsoleTest, LineInputKeepsAtMostItsLength) {
  terminal.Type(std::string(300, 'x') + "\r");
  EXPECT_EQ(console.ReadLine(255), std::string(255, 'x'));
  terminal.Type("ab\x1b" "c\r");
  EXPECT_EQ(console.ReadLine(), "c");
}

TEST(TextScreen, WritingInTheLastColumnWrapsAndTheLastRowScrollsOnlyTheWindow) {
  TextScreen screen;
  screen.Write("outside");
  screen.SetWindow(11, 3, 15, 4);
  screen.Write("abcde");  // fills row 1 of the window, cursor to its row 2
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 1);
  screen.Write("fghij");  // fills row 2: the window scrolls up
  EXPECT_EQ(screen.RowText(3).substr(10, 5), "fghij");
  EXPECT_EQ(screen.RowText(4).substr(10, 5), "     ");
  EXPECT_EQ(screen.RowTrimmed(1), "outside");
  screen.SetWindow(1, 1, 80, 25);
  screen.MoveTo(78, 2);
  screen.WriteRight("7", 3);  // field width: right-aligned
  EXPECT_EQ(screen.RowText(2).substr(77, 3), "  7");
}

TEST(TextScreen, PositionsOutsideTheWindowAreIgnored) {
  TextScreen screen;
  screen.SetWindow(10, 10, 20, 12);
  screen.MoveTo(5, 2);
  screen.MoveTo(12, 1);  // column 12 of an 11-wide window
  EXPECT_EQ(screen.CursorColumn(), 5);
  screen.SetWindow(0, 1, 81, 25);
  EXPECT_EQ(screen.Window(), (Rect{10, 10, 20, 12}));
}

}  // namespace
}  // namespace calcport::terminal
