// The built program in a real pseudo-terminal: its main screen, the ways out, and the terminal
// it leaves behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "e2e/pty_harness.h"

namespace calcport::e2e {
namespace {

// Runs the built program on a pseudo-terminal, compares what a virtual screen makes of its output
// with the expected picture, and checks exit codes and the state of the terminal after the program
// has left. The program draws in a process of its own, so a test waits for a known screen before
// it reads cells or sends keys. The frame strings must stay above kMainRows, which is built from
// them at start-up in the order of definition. Rows and columns count from 1.
const std::string kBoxTop = "     ╔" + [] {
  std::string s;
  for (int cell = 0; cell < 6; ++cell) s += std::string("══════════") + (cell < 5 ? "╦" : "╗");
  return s;
}();
// Five blanks, a corner and six cells of ten columns with a mark after each: 5 + 1 + 6 * 11 = 72
// columns, as wide as the two text rows inside the frame. A new cell width has to be made in all
// four rows.
const std::string kBoxBottom = "     ╚" + [] {
  std::string s;
  for (int cell = 0; cell < 6; ++cell) s += std::string("══════════") + (cell < 5 ? "╩" : "╝");
  return s;
}();
// The title has 19 characters; 31 blanks centre it on 80 columns and put its C in column 32, where
// the colour test looks.
const std::string kMainRows[6] = {
    std::string(31, ' ') + "Calcport - 82/85/92",
    "",
    kBoxTop,
    "     ║    F1    ║    F2    ║    F3    ║    F4    ║    F5    ║   F10    ║",
    "     ║   Send   ║  Receive ║  Convert ║  Editor  ║  Option  ║   Quit   ║",
    kBoxBottom,
};
// What xterm-256color's terminfo sends to leave the alternate screen (rmcup).
constexpr std::string_view kLeaveAlternateScreen = "\x1b[?1049l\x1b[23;0;0t";

// Serves as the condition of a wait, so a half-drawn screen just gives false and the wait goes on.
bool ShowsMainScreen(const VirtualScreen& s) {
  for (int row = 1; row <= 6; ++row)
    if (s.Row(row) != kMainRows[row - 1]) return false;
  return s.CursorRow() == 7;  // the last thing drawn
}

struct MainScreenE2e : ::testing::Test {
  // A directory of its own, so that nothing the program reads or writes touches the tree.
  std::filesystem::path dir = [] {
    // mkdtemp replaces the six X in place, so the pattern has to be a string that can be written
    // to.
    std::string pattern = (std::filesystem::temp_directory_path() / "calcport-e2e-XXXXXX").string();
    const std::filesystem::path work = std::filesystem::path(mkdtemp(pattern.data())) / "work";
    std::filesystem::create_directory(work);
    return work;
  }();
  // The directory mkdtemp made is the parent of work; removing dir alone would leave it behind.
  ~MainScreenE2e() override { std::filesystem::remove_all(dir.parent_path()); }

  PtyOptions Options() {
    PtyOptions options;
    options.workingDirectory = dir.string();
    return options;
  }
  std::unique_ptr<PtySession> Start(int columns = 80, int rows = 25) {
    const std::vector<std::string> args{"--virtual", "ti85"};
    return std::make_unique<PtySession>(CALCPORT_BINARY, args, columns, rows, Options());
  }
  static void ExpectShellTerminal(PtySession& s) {
    EXPECT_FALSE(s.Screen().OnAlternateScreen());
    EXPECT_TRUE(s.Screen().CursorVisible());
    EXPECT_TRUE(s.TerminalInShellMode());
  }
};

TEST_F(MainScreenE2e, ShowsTheFunctionKeyBoxWithYellowFrameAndWhiteText) {
  auto s = Start();
  ASSERT_TRUE(s->WaitFor(ShowsMainScreen)) << s->ScreenText();
  // The cursor reaches row 7 last, so once the wait is over the rows below are drawn too and can
  // be read without another wait.
  const VirtualScreen& screen = s->Screen();
  for (int row = 7; row <= 22; ++row) EXPECT_EQ(screen.Row(row), "") << row;
  // Rows 23 and 24 tell the link in use and where files go.
  EXPECT_EQ(screen.Row(23), "     Link        two-wire cable on COM1 (virtual TI-85)");
  EXPECT_EQ(screen.Row(24), "     Files go to " + dir.string());
  // Cells are given as column, row: 6 is the L of Link, and 18 the t of two-wire, after 5 + 4 + 8
  // columns.
  EXPECT_EQ(screen.Cell(6, 23).fg, 7);
  EXPECT_EQ(screen.Cell(18, 23).fg, 15);
  EXPECT_EQ(screen.Row(25), "");
  EXPECT_EQ(screen.Cell(32, 1).fg, 15);   // "C" of the title, white on black
  EXPECT_EQ(screen.Cell(32, 1).bg, 0);
  EXPECT_EQ(screen.Cell(6, 3).fg, 11);    // "╔", DOS yellow = bright yellow
  EXPECT_EQ(screen.Cell(6, 4).fg, 11);    // "║"
  EXPECT_EQ(screen.Cell(11, 4).fg, 15);   // "F" of F1
  EXPECT_EQ(screen.Cell(6, 4).bg, 0);
  s->Send(keys::F10);
  EXPECT_EQ(s->WaitExit(), 0);
}

TEST_F(MainScreenE2e, F10AndEscLeaveWithTheExitLinesOnTheRestoredTerminal) {
  for (std::string_view key : {keys::F10, keys::Esc}) {
    SCOPED_TRACE(key == keys::Esc ? "Esc" : "F10");
    auto s = Start();
    ASSERT_TRUE(s->WaitFor(ShowsMainScreen)) << s->ScreenText();
    s->Send(key);
    EXPECT_EQ(s->WaitExit(), 0);
    const std::string& raw = s->RawOutput();
    // The last such sequence marks where the program gave the terminal back; what follows it lands
    // on the shell's screen.
    const size_t restored = raw.rfind(kLeaveAlternateScreen);
    ASSERT_NE(restored, std::string::npos);
    const std::string after = raw.substr(restored + kLeaveAlternateScreen.size());
    const std::string lines = "Calcport 82/85/92\r\nVersion 1.2 (03/96)\r\n";
    // The size check above keeps this subtraction from wrapping below zero. Only the end is
    // compared, so other control sequences may come before the lines.
    ASSERT_GE(after.size(), lines.size()) << after;
    EXPECT_EQ(after.substr(after.size() - lines.size()), lines);
    EXPECT_EQ(s->ScreenRow(1), "Calcport 82/85/92");
    EXPECT_EQ(s->ScreenRow(2), "Version 1.2 (03/96)");
    ExpectShellTerminal(*s);
  }
}

TEST_F(MainScreenE2e, ASmallTerminalShowsAMessageAndTheScreenOnceItIsLarger) {
  auto s = Start(60, 20);
  // Wider than the terminal, the message is wrapped at a space.
  ASSERT_TRUE(s->WaitForText("60x20.")) << s->ScreenText();
  // These 56 characters fit in 60 columns, but with the size they would take 63, so the size goes
  // to the next row and is looked for on its own.
  EXPECT_TRUE(s->Screen().Contains("Calcport needs a terminal of at least 80x24; this one is"));
  EXPECT_FALSE(s->Screen().Contains("Receive"));
  s->Resize(80, 25);
  ASSERT_TRUE(s->WaitFor(ShowsMainScreen)) << s->ScreenText();
  s->Send(keys::F10);
  EXPECT_EQ(s->WaitExit(), 0);
}

TEST_F(MainScreenE2e, SigtermRestoresTheTerminalAndEndsTheProgram) {
  auto s = Start();
  ASSERT_TRUE(s->WaitFor(ShowsMainScreen)) << s->ScreenText();
  s->Signal(SIGTERM);
  // 128 plus the signal number is the shell's convention, here 143.
  EXPECT_EQ(s->WaitExit(), 128 + SIGTERM);
  const std::string& raw = s->RawOutput();
  ASSERT_GE(raw.size(), kLeaveAlternateScreen.size());
  // Unlike after F10, no exit lines follow: leaving the alternate screen is the last thing
  // written.
  EXPECT_EQ(raw.substr(raw.size() - kLeaveAlternateScreen.size()), kLeaveAlternateScreen);
  ExpectShellTerminal(*s);
}

}  // namespace
}  // namespace calcport::e2e
