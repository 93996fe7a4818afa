#include "platform/terminal/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "platform/terminal/headless_terminal.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/terminal_guard.h"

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
  // The event view's next event, or none.
  std::optional<InputEvent> ReadEvent(int timeoutMs) {
    InputEvent event;
    if (!console.NextEvent(event, timeoutMs)) return std::nullopt;
    return event;
  }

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

TEST_F(ConsoleTest, SwitchingBetweenTheByteAndEventViewsLosesNoInput) {
  const MouseEvent click{MouseAction::Press, 4, 2, 1, 1, kNoModifier};
  terminal.Type("a");
  terminal.PushKey(Key::F3);
  terminal.Push(click);
  terminal.Push(KeyEvent::Char('x', kAlt));
  terminal.Resize(100, 30);
  terminal.Type("b");
  ASSERT_TRUE(console.KeyPressed());  // "a" is pending for the byte view
  EXPECT_EQ(ReadEvent(0), InputEvent(KeyEvent::Char('a')));
  EXPECT_EQ(console.ReadKey(), 0);
  EXPECT_EQ(console.ReadKey(), scan::F3);
  EXPECT_EQ(ReadEvent(0), InputEvent(click));
  // The byte view passes over what it has no bytes for, the event view sees it.
  ASSERT_TRUE(console.KeyPressed());
  EXPECT_EQ(ReadEvent(0), InputEvent(KeyEvent::Char('x', kAlt)));
  EXPECT_EQ(ReadEvent(0), InputEvent(ResizeEvent{100, 30}));
  EXPECT_EQ(terminal.Size(), (ScreenSize{100, 30}));
  EXPECT_EQ(console.ReadKey(), 'b');
  EXPECT_EQ(ReadEvent(0), std::nullopt);
}

TEST_F(ConsoleTest, AKeyHalfReadByTheByteViewIsNotDeliveredTwice) {
  terminal.PushKey(Key::F3);
  terminal.Push(MouseEvent{});
  terminal.Type("b");
  EXPECT_EQ(console.ReadKey(), 0);
  EXPECT_EQ(ReadEvent(0), InputEvent(MouseEvent{}));
  EXPECT_EQ(console.ReadKey(), 'b');
}

TEST_F(ConsoleTest, EveryChangeOfACellIsFlushedAndOnlyChangedRowsAreLookedAt) {
  console.Flush();
  ASSERT_EQ(terminal.RowsDrawn(), 25u);
  struct Case { const char* what; std::function<void()> change; uint64_t rows; };
  const Case cases[] = {
      {"Put", [&] { screen.Put(5, 10, {'#', 0x4E}); }, 1},
      {"Write", [&] { screen.MoveTo(1, 3); screen.Write("ab"); }, 1},
      {"a cleared window", [&] { screen.SetWindow(1, 5, 80, 7); screen.Clear(); }, 0},  // blank
      {"a filled window", [&] { screen.SetBackground(1); screen.Clear(); }, 3},
      // The top row of the window takes a blank row over a blank row: it does not change.
      {"a scroll", [&] { screen.MoveTo(1, 3); screen.Write("z"); screen.EndLine(); }, 2},
  };
  for (const Case& c : cases) {
    const uint64_t before = terminal.RowsDrawn();
    c.change();
    console.Flush();
    EXPECT_EQ(terminal.RowsDrawn() - before, c.rows) << c.what;
    for (int row = 1; row <= TextScreen::kRows; ++row)
      for (int column = 1; column <= TextScreen::kColumns; ++column)
        ASSERT_EQ(terminal.Shown().At(column - 1, row - 1), screen.At(column, row))
            << c.what << " at " << column << "," << row;
  }
  EXPECT_EQ(terminal.Shown().At(4, 9), (Cell{'#', 0x4E}));
  const uint64_t presents = terminal.Presents();
  console.Flush();  // nothing changed
  EXPECT_EQ(terminal.Presents(), presents);
  screen.MoveTo(2, 2);  // the cursor alone
  console.Flush();
  EXPECT_EQ(terminal.Presents(), presents + 1);
  EXPECT_EQ(terminal.ShownCursor(), (CursorState{1, 5, true}));
}

TEST_F(ConsoleTest, WhileTheLinkSpinsTheScreenIsShownAFrameAtATime) {
  console.Flush();
  const uint64_t presents = terminal.Presents();
  for (int i = 0; i < 1000; ++i) {
    screen.Write('.');
    EXPECT_FALSE(console.KeyPressed());
  }
  EXPECT_EQ(terminal.Presents(), presents);
  terminal.Sleep(40);
  EXPECT_FALSE(console.KeyPressed());
  EXPECT_EQ(terminal.Presents(), presents + 1);
}

// SIGTERM with its end deferred, as the program runs: the pending-key test reports it, so that a
// transfer stops, and every read or delay after it unwinds.
TEST(ConsoleEndRequest, SigtermIsAKeyToTheLinkAndEndsEveryRead) {
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(devNull, 0);
  {
    TerminalGuard guard(devNull);
    DeferEndSignals(true);
    HeadlessTerminal terminal;
    Console console(terminal);
    EXPECT_FALSE(console.KeyPressed());
    const uint64_t polls = terminal.Polls();
    raise(SIGTERM);
    EXPECT_EQ(EndRequestSignal(), SIGTERM);
    EXPECT_TRUE(console.KeyPressed());
    const auto endsWithSigterm = [](const std::function<void()>& read) {
      try {
        read();
      } catch (const EndRequest& end) {
        return end.signal == SIGTERM;
      }
      return false;
    };
    EXPECT_TRUE(endsWithSigterm([&] { console.ReadKey(); }));
    EXPECT_TRUE(endsWithSigterm([&] {
      InputEvent event;
      console.NextEvent(event, -1);
    }));
    EXPECT_TRUE(endsWithSigterm([&] { console.Delay(5); }));
    EXPECT_EQ(terminal.Polls(), polls);  // none of them waited for the terminal
    DeferEndSignals(false);
    ClearEndRequest();
  }
  close(devNull);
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
