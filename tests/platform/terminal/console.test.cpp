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

// Each screen row marked with a letter of its own, the cursor on `cursorRow`: where each lands on
// terminals of several sizes, with the spare row left out at 24 rows.
TEST(ConsolePlacement, TheScreenIsCentredOnALargerTerminalAndFoldedOnto24Rows) {
  struct Case {
    int columns, rows, spare;
    int left, top;   // where screen row 1, column 1 lands (0-based)
    int leftOut;     // the screen row not shown (0: none)
    bool folded;
  };
  const Case cases[] = {
      {80, 25, 25, 0, 0, 0, false},   {80, 24, 25, 0, 0, 25, true},
      {80, 24, 24, 0, 0, 24, true},   {80, 24, 3, 0, 0, 3, true},
      {100, 30, 25, 10, 2, 0, false}, {81, 24, 24, 0, 0, 24, true},
      {120, 24, 25, 20, 0, 25, true}, {60, 20, 25, 0, 0, 0, false},  // too small: as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " spare " +
                 std::to_string(c.spare));
    HeadlessTerminal terminal(c.columns, c.rows);
    Console console(terminal);
    console.SetSpareRow(c.spare);
    TextScreen& screen = console.Screen();
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      screen.MoveTo(1, row);
      screen.Write(static_cast<uint8_t>('A' + row - 1));
    }
    screen.MoveTo(5, c.leftOut == 0 ? 24 : c.leftOut);
    console.Flush();
    EXPECT_EQ(console.Folded(), c.folded);
    const CellGrid& shown = terminal.Shown();
    const bool placed = c.left != 0 || c.top != 0 || c.folded;
    EXPECT_EQ(shown.Columns(), placed ? c.columns : 80);
    EXPECT_EQ(shown.Rows(), placed ? c.rows : 25);
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      if (row == c.leftOut) continue;
      const int y = c.top + row - 1 - (c.leftOut != 0 && row > c.leftOut ? 1 : 0);
      ASSERT_EQ(shown.At(c.left, y).ch, static_cast<uint8_t>('A' + row - 1)) << row;
    }
    if (c.left > 0) {
      EXPECT_EQ(shown.At(c.left - 1, c.top), Cell{});  // the margin is blank
    }
    const CursorState cursor = terminal.ShownCursor();
    if (c.leftOut != 0) {
      EXPECT_FALSE(cursor.visible) << "the cursor on the row left out";
    } else {
      EXPECT_EQ(cursor.column, c.left + 4);
      EXPECT_EQ(cursor.row, c.top + 23);
    }
  }
}

// Once laid out, only the rows that change are drawn again; a resize lays the screen out anew
// as soon as the byte view sees it, and the whole screen comes back at 80x25.
TEST(ConsolePlacement, ChangesAreCopiedRowByRowAndAResizeLaysTheScreenOutAgain) {
  HeadlessTerminal terminal(100, 30);
  Console console(terminal);
  TextScreen& screen = console.Screen();
  screen.MoveTo(1, 25);
  screen.Write("last");
  console.Flush();
  const uint64_t rows = terminal.RowsDrawn();
  screen.MoveTo(1, 3);
  screen.Write("x");
  console.Flush();
  EXPECT_EQ(terminal.RowsDrawn() - rows, 1u);
  EXPECT_EQ(terminal.Shown().At(10, 4).ch, 'x');

  terminal.Resize(80, 24);
  terminal.Type("k");
  EXPECT_EQ(console.ReadKey(), 'k');
  EXPECT_EQ(terminal.Shown().Rows(), 24);
  EXPECT_EQ(terminal.Shown().At(0, 2).ch, 'x');
  EXPECT_EQ(terminal.Shown().At(0, 23).ch, ' ');  // row 25 is left out

  terminal.Resize(80, 25);
  terminal.Type("k");
  EXPECT_EQ(console.ReadKey(), 'k');
  EXPECT_EQ(terminal.Shown().Rows(), 25);
  EXPECT_EQ(terminal.Shown().At(0, 24).ch, 'l');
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

// Outside a line input a paste is no keys: "s" pasted at the main screen must not start Send,
// nor a pasted text abort a transfer as a key would.
TEST_F(ConsoleTest, APasteIsPassedOverWhereKeysAreRead) {
  terminal.Push(PasteEvent{"s\r"});
  EXPECT_FALSE(console.KeyPressed());
  terminal.Push(PasteEvent{"abc"});
  terminal.Type("k");
  EXPECT_EQ(console.ReadKey(), 'k');
  EXPECT_FALSE(console.KeyPressed());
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
