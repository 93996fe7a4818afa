/*
 * Plays scripted keys to the main loop and the error windows on a headless application, then
 * checks the text, colours and pending keys they leave. A script that runs dry throws
 * ScriptExhausted, which stands for a program still waiting for input, while a plain return of
 * RunMainLoop means that the program has quit. The screen stays readable after the throw, so the
 * tests tell from its rows where the loop was waiting. Tests that run several scripts make a new
 * application for each, except where a redraw of the same state is wanted.
 */
#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/main_screen.h"
#include "screen/error_windows.h"
#include "support/headless_app.h"

namespace calcport::app {
namespace {

using screen::ShowFileError;
using screen::ShowTransmitError;

using terminal::Key;
using terminal::KeyEvent;
using terminal::ScriptExhausted;

struct MainLoop : ::testing::Test {
  testing::HeadlessApp app;
  // Must stay declared after app: members are initialised in this order, and the reference is
  // taken from app.
  terminal::TextScreen& screen = app.Screen();

  // Runs the main loop until it ends (true) or waits for a key the script does not have (false).
  bool Run() {
    try {
      RunMainLoop(app.state);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
  bool ShowsMainScreen() { return screen.RowTrimmed(5).find("Receive") != std::string::npos; }
  // rfind with position 0 can match only at the start of the row, so this is a "begins with" test.
  bool ShowsBrowser() { return screen.RowText(1).rfind("[ENTER] to select a file", 0) == 0; }
  bool ShowsReceiveChoice() { return screen.RowText(10).find("RECEIVE") != std::string::npos; }
};

TEST_F(MainLoop, MainScreenRowsAreDrawnCellByCell) {
  DrawMainScreen(screen);
  const std::string rows[] = {
      std::string(31, ' ') + "Calcport - 82/85/92",
      "",
      "     \xC9" + std::string(10, '\xCD') + "\xCB" + std::string(10, '\xCD') + "\xCB" +
          std::string(10, '\xCD') + "\xCB" + std::string(10, '\xCD') + "\xCB" +
          std::string(10, '\xCD') + "\xCB" + std::string(10, '\xCD') + "\xBB",
      "     \xBA    F1    \xBA    F2    \xBA    F3    \xBA    F4    \xBA    F5    \xBA   F10    \xBA",
      "     \xBA   Send   \xBA  Receive \xBA  Convert \xBA  Editor  \xBA  Option  \xBA   Quit   \xBA",
      "     \xC8" + std::string(10, '\xCD') + "\xCA" + std::string(10, '\xCD') + "\xCA" +
          std::string(10, '\xCD') + "\xCA" + std::string(10, '\xCD') + "\xCA" +
          std::string(10, '\xCD') + "\xCA" + std::string(10, '\xCD') + "\xBC",
  };
  for (int row = 1; row <= 6; ++row) {
    const std::string& expected = rows[row - 1];
    // Checks the table itself: 5 spaces, 7 borders and 6 cells of 10 characters make 72.
    if (row >= 3) {
      EXPECT_EQ(expected.size(), 72u);
    }
    EXPECT_EQ(screen.RowTrimmed(row), expected) << "row " << row;
    for (int x = 1; x <= 80; ++x) {
      const terminal::Cell cell = screen.At(x, row);
      // The border characters are the ones above 0x7F; they are drawn in colour 14, and the rest,
      // blanks included, in 15.
      const bool box = cell.ch > 0x7F;
      EXPECT_EQ(cell.Foreground(), box ? 14 : 15) << "row " << row << " column " << x;
      EXPECT_EQ(cell.Background(), 0);
    }
  }
  for (int row = 7; row <= 25; ++row) EXPECT_EQ(screen.RowTrimmed(row), "") << row;
}

// Rows 23 and 24: the link as the port type and the port options have it, and the current
// directory, its end kept when it is long; the summary above stops at row 21, marked when cut.
TEST_F(MainLoop, TheMainScreenTellsTheLinkAndTheDirectoryUnderTheSummary) {
  app.link.PortType = 7;
  // The ports are counted from 0 here, so com[1] is what row 23 shows as COM2.
  app.state.ports.com[1] = "/dev/ttyUSB0";
  for (int i = 1; i <= 20; ++i) app.state.LastResult.push_back("line " + std::to_string(i));
  // The two long names and their separators alone take 82 characters, so the path exceeds the 57
  // kept below wherever the test runs.
  const std::filesystem::path deep =
      std::filesystem::current_path() / std::string(40, 'a') / std::string(40, 'b');
  std::filesystem::create_directories(deep);
  std::filesystem::current_path(deep);
  EXPECT_FALSE(Run());
  EXPECT_EQ(screen.RowTrimmed(8), "     line 1");
  EXPECT_EQ(screen.RowTrimmed(20), "     line 13");
  EXPECT_EQ(screen.RowTrimmed(21), "     line 14~");
  EXPECT_EQ(screen.RowTrimmed(22), "");
  EXPECT_EQ(screen.RowTrimmed(23), "     Link        Graph Link on COM2 (/dev/ttyUSB0)");
  const std::string shown = deep.string().substr(deep.string().size() - 57);
  EXPECT_EQ(screen.RowTrimmed(24), "     Files go to ..." + shown);
  EXPECT_EQ(screen.RowTrimmed(25), "");
  // Column 6 is the first of the label, column 18 the first of the value: 5 blanks, "Link" and 8
  // more blanks come before it.
  EXPECT_EQ(screen.At(6, 23).Foreground(), 7);
  EXPECT_EQ(screen.At(18, 23).Foreground(), 15);
  // A directory that has gone says so instead.
  std::filesystem::remove(deep);
  // The process still stands in the removed directory, so its path can no longer be found; running
  // the loop again on the same state redraws the row.
  EXPECT_FALSE(Run());
  EXPECT_EQ(screen.RowTrimmed(24), "     Files go to (No such file or directory)");
}

TEST_F(MainLoop, CommandTableTakesLowerCaseLettersFunctionKeysAndTheirCodes) {
  struct Case { const char* keys; bool ends; bool browser; bool receive; };
  // The characters ";", "<", "=" and "D" are 0x3B, 0x3C, 0x3D and 0x44, the PC scan codes of F1,
  // F2, F3 and F10. That is why a capital "D" quits, while "S" and "R" do nothing: the command
  // letters count in lower case only.
  const Case cases[] = {
      {"s", false, true, false},   {";", false, true, false},   // Send
      {"r", false, false, true},   {"<", false, false, true},   // Receive
      {"c", false, true, false},   {"=", false, true, false},   // Convert
      {"S", false, false, false},  {"R", false, false, false},  {"x", false, false, false},
      {"D", true, false, false},   {"\x1b", true, false, false},
  };
  for (const Case& c : cases) {
    // A new application per case, so that a screen left by the case before cannot satisfy the
    // checks.
    testing::HeadlessApp fresh;
    fresh.terminal.Type(c.keys);
    bool ended = false;
    try {
      RunMainLoop(fresh.state);
      ended = true;
    } catch (const ScriptExhausted&) {
    }
    terminal::TextScreen& s = fresh.Screen();
    EXPECT_EQ(ended, c.ends) << c.keys;
    EXPECT_EQ(s.RowText(1).rfind("[ENTER] to select a file", 0) == 0, c.browser) << c.keys;
    EXPECT_EQ(s.RowText(10).find("RECEIVE") != std::string::npos, c.receive) << c.keys;
  }
}

TEST_F(MainLoop, FunctionKeysRunTheirCommands) {
  app.terminal.PushKey(Key::F1);
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ShowsBrowser());

  testing::HeadlessApp other;
  other.terminal.PushKey(Key::F10);
  // Had F10 not ended the loop, the empty script would have thrown.
  EXPECT_NO_THROW(RunMainLoop(other.state));
}

TEST_F(MainLoop, TypedAheadKeysRunOnlyTheLastCommand) {
  app.terminal.Type("xr");  // read together: only "r" counts
  EXPECT_FALSE(Run());
  EXPECT_TRUE(ShowsReceiveChoice());

  testing::HeadlessApp other;
  // The hex escape ends at "s" because that is no hex digit; a letter from a to f there would be
  // read as part of the number.
  other.terminal.Type("\x1bs");  // Esc swallowed by the "s" behind it
  try {
    RunMainLoop(other.state);
    FAIL() << "the loop ended";
  } catch (const ScriptExhausted&) {
  }
  EXPECT_TRUE(other.Screen().RowText(1).rfind("[ENTER]", 0) == 0);
}

TEST_F(MainLoop, ReceiveChoiceWithOtherKeyReturnsToMainScreenWithoutEnding) {
  // Esc and F10 end the program on the main screen, so they show here that the choice takes the
  // key for itself.
  for (KeyEvent key : {KeyEvent::Of(Key::Esc), KeyEvent::Of(Key::F10), KeyEvent::Char('x')}) {
    testing::HeadlessApp fresh;
    fresh.terminal.Type("r");
    // The delay matters: a key already waiting would be read together with "r", and only the last
    // one would count.
    fresh.terminal.PushAfterPolls(3, key);  // pressed once the choice is shown
    try {
      RunMainLoop(fresh.state);
      FAIL() << "the loop ended";
    } catch (const ScriptExhausted&) {
    }
    EXPECT_TRUE(fresh.Screen().RowTrimmed(5).find("Receive") != std::string::npos);
    EXPECT_FALSE(fresh.link.AbortFlag);
  }
}

TEST_F(MainLoop, ReceiveChoiceDrawsItsWindowAndGroupPrompt) {
  app.terminal.Type("r");
  app.terminal.PushAfterPolls(3, KeyEvent::Char('1'));
  EXPECT_FALSE(Run());
  // The group-name prompt over the choice window.
  EXPECT_EQ(screen.RowText(11).substr(29, 11), "Group Name ");
  // At counts columns from 1 and substr from 0, so the text checked above begins in column 30,
  // just right of this corner.
  EXPECT_EQ(screen.At(29, 10).ch, 0xC9);
  EXPECT_EQ(screen.At(51, 15).ch, 0xBC);
}

TEST_F(MainLoop, TransmitErrorSwallowsAbortKeyAndLeavesClosingKeyPending) {
  app.terminal.PushKey(Key::F2);  // the key that aborted a transfer, still pending
  // Held back for 5 polls so that it is not swallowed together with the F2 already pending.
  app.terminal.PushAfterPolls(5, KeyEvent::Of(Key::Enter));
  ShowTransmitError(app.console);
  EXPECT_EQ(screen.RowText(12).substr(27, 23), "    Transmit Error !   ");
  EXPECT_EQ(screen.At(27, 11).ch, 0xC9);
  EXPECT_EQ(screen.At(53, 13).ch, 0xBC);
  EXPECT_EQ(screen.Window(), (terminal::Rect{1, 1, 80, 25}));
  // The closing key is only seen, not taken: Enter is still there for the caller, and nothing
  // follows it.
  ASSERT_TRUE(app.console.KeyPressed());
  EXPECT_EQ(app.console.ReadKey(), 0x0D);
  EXPECT_FALSE(app.console.KeyPressed());
}

TEST_F(MainLoop, TransmitErrorWithoutPendingKeyNeedsTwoKeys) {
  // With nothing pending, the window still swallows one key first: "a" goes that way, and "b"
  // closes it and stays pending.
  app.terminal.PushAfterPolls(1, KeyEvent::Char('a'));
  app.terminal.PushAfterPolls(5, KeyEvent::Char('b'));
  ShowTransmitError(app.console);
  ASSERT_TRUE(app.console.KeyPressed());
  EXPECT_EQ(app.console.ReadKey(), 'b');
}

TEST_F(MainLoop, ExitScreenShowsNameAndVersion) {
  // Drawn first so that the blank rows checked at the end prove that the exit screen clears what
  // was there.
  DrawMainScreen(screen);
  const auto lines = DrawExitScreen(screen);
  EXPECT_EQ(lines, (std::vector<std::string>{"Calcport 82/85/92", "Version 1.2 (03/96)"}));
  EXPECT_EQ(screen.RowTrimmed(1), "Calcport 82/85/92");
  EXPECT_EQ(screen.RowTrimmed(2), "Version 1.2 (03/96)");
  EXPECT_EQ(screen.At(1, 1).Foreground(), 7);
  for (int row = 3; row <= 25; ++row) EXPECT_EQ(screen.RowTrimmed(row), "");
}

TEST_F(MainLoop, FileErrorWindowNamesFileAndReasonAndReturns) {
  app.terminal.Type("q");
  ShowFileError(app.console, os::FileError("PROG.85P", "No such file or directory"));
  // The rows are joined so that the test does not depend on where the window puts the name and the
  // reason.
  std::string all;
  for (int row = 1; row <= 25; ++row) all += screen.RowText(row);
  EXPECT_NE(all.find("PROG.85P"), std::string::npos);
  EXPECT_NE(all.find("No such file or directory"), std::string::npos);
  // Unlike the transmit error, this window consumes the key that closes it, so "q" does not reach
  // the caller.
  EXPECT_FALSE(app.console.KeyPressed());
  EXPECT_EQ(screen.Window(), (terminal::Rect{1, 1, 80, 25}));
}

}  // namespace
}  // namespace calcport::app
