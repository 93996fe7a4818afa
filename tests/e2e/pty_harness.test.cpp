// The harness itself: the sizes it starts at, the DOS attributes it reads back from the terminal's
// colours, the answers it gives the program, and the modes it sees the program set and clear.
#include "e2e/pty_harness.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace calcport::e2e {
namespace {

TEST(ScreenCell, GivesBackTheDosAttributeTheProgramDrewWith) {
  struct Case {
    ScreenCell cell;
    int attribute;
  };
  const Case cases[] = {
      {{.ch = U'x', .fg = 11, .bg = 4}, 0x1E},                 // bright yellow on blue
      {{.ch = U'x', .fg = 3, .bg = 4, .bold = true}, 0x1E},    // the same on eight colours
      {{.ch = U'x', .fg = 1, .bg = 6}, 0x34},                  // red on cyan
      {{.ch = U'x', .fg = 12, .bg = 0, .bold = true}, 0x09},   // bold does not brighten twice
      {{.ch = U'x', .fg = -1, .bg = -1}, 0x07},                // the terminal's default colours
      {{.ch = U'x', .fg = 15, .bg = 1, .reverse = true}, 0xF4},
      {{.ch = U'x', .fg = 200, .bg = 0}, -1},                  // none of the sixteen
      {{.ch = U'x', .fg = 7, .bg = 16}, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.cell.DosAttribute(), c.attribute)
        << "fg " << c.cell.fg << " bg " << c.cell.bg << " bold " << c.cell.bold << " reverse "
        << c.cell.reverse;
}

TEST(VirtualScreen, AnswersCursorPositionAndDeviceReports) {
  VirtualScreen screen(80, 25);
  screen.Feed("\x1b[3;5H\x1b[6n");
  EXPECT_EQ(screen.TakeReplies(), "\x1b[3;5R");
  EXPECT_EQ(screen.TakeReplies(), "");
  screen.Feed("\x1b[c");
  EXPECT_TRUE(screen.TakeReplies().starts_with("\x1b[?"));
}

TEST(VirtualScreen, ActsOnEveryModeOfOneSequenceAsXtermDoes) {
  const std::string on = "ab\x1b[?25;1049;1002h", off = "\x1b[?1002;1049l\x1b[?;25lcd";
  for (const bool byteByByte : {false, true}) {
    SCOPED_TRACE(byteByByte ? "byte by byte" : "whole");
    VirtualScreen screen(80, 25);
    const auto feed = [&](std::string_view bytes) {
      if (!byteByByte) return screen.Feed(bytes);
      for (const char c : bytes) screen.Feed(std::string_view(&c, 1));
    };
    feed(on);
    EXPECT_TRUE(screen.OnAlternateScreen());
    EXPECT_EQ(screen.Mouse(), MouseTracking::Drags);
    EXPECT_EQ(screen.Row(1), "");
    feed(off);
    EXPECT_FALSE(screen.OnAlternateScreen());
    EXPECT_EQ(screen.Mouse(), MouseTracking::Off);
    EXPECT_FALSE(screen.CursorVisible());
    EXPECT_EQ(screen.Row(1), "abcd");  // back on the first screen, at the cursor it left
    // What only looks like the start of such a sequence is passed on unchanged.
    feed("\x1b[1;1H\x1b[?\x1b[2Jx\x1b[?1\r\x1b[5Cy");
    EXPECT_EQ(screen.Row(1), "x    y");
  }
}

// The child: tells the size its terminal has, and writes into the far corner.
int ShowSize() {
  struct winsize size{};
  ioctl(STDOUT_FILENO, TIOCGWINSZ, &size);
  std::printf("%dx%d\x1b[%d;%dHEND", size.ws_col, size.ws_row, size.ws_row, size.ws_col - 2);
  std::fflush(stdout);
  pause();
  return 0;
}

TEST(PtySession, StartsAtTheSizeAskedForWithEightyByTwentyFiveAsTheDefault) {
  struct Case {
    int columns, rows;
  };
  for (const Case c : {Case{80, 25}, Case{132, 43}}) {
    const std::string size = std::to_string(c.columns) + "x" + std::to_string(c.rows);
    SCOPED_TRACE(size);
    auto session = c.columns == 80 ? std::make_unique<PtySession>(ShowSize)
                                   : std::make_unique<PtySession>(ShowSize, c.columns, c.rows);
    ASSERT_TRUE(session->WaitFor([&](const VirtualScreen& s) {
      return s.Row(c.rows).ends_with("END");
    })) << session->ScreenText();
    const VirtualScreen& screen = session->Screen();
    EXPECT_EQ(screen.Row(1), size);
    EXPECT_EQ(screen.Columns(), c.columns);
    EXPECT_EQ(screen.Rows(), c.rows);
    EXPECT_EQ(screen.Cell(c.columns, c.rows).ch, U'D');
    EXPECT_THROW(screen.Cell(c.columns + 1, c.rows), std::out_of_range);
    EXPECT_THROW(screen.Cell(1, c.rows + 1), std::out_of_range);
  }
}

struct ProgramOnTerminal : ::testing::Test {
  std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "calcport-e2e-XXXXXX").string();
    return std::filesystem::path(mkdtemp(pattern.data()));
  }();
  ~ProgramOnTerminal() override { std::filesystem::remove_all(dir); }

  std::unique_ptr<PtySession> Start(const std::string& term) {
    PtyOptions options;
    options.workingDirectory = dir.string();
    options.term = term;
    const std::vector<std::string> args{"--virtual", "ti85"};
    return std::make_unique<PtySession>(CALCPORT_BINARY, args, 80, 25, options);
  }
};

// Sixteen colours on xterm, eight and bold on the Linux console: the same DOS colours either way.
TEST_F(ProgramOnTerminal, TheMainScreensDosColoursReadTheSameOnSixteenAndEightColours) {
  for (const char* term : {"xterm-256color", "linux"}) {
    SCOPED_TRACE(term);
    auto s = Start(term);
    ASSERT_TRUE(s->WaitForText("Quit")) << s->ScreenText();
    s->WaitForQuiet();
    const VirtualScreen& screen = s->Screen();
    EXPECT_EQ(screen.Cell(32, 1).DosAttribute(), 0x0F);  // the title, white on black
    EXPECT_EQ(screen.Cell(6, 3).DosAttribute(), 0x0E);   // the frame, yellow on black
    EXPECT_EQ(screen.Cell(11, 4).DosAttribute(), 0x0F);  // "F" of F1
    s->Send(keys::F10);
    EXPECT_EQ(s->WaitExit(), 0);
  }
}

TEST_F(ProgramOnTerminal, MouseReportingIsOnWhileItRunsAndOffOnceItHasEnded) {
  auto s = Start("xterm-256color");
  ASSERT_TRUE(s->WaitForText("Quit")) << s->ScreenText();
  EXPECT_TRUE(s->WaitFor([](const VirtualScreen& v) { return v.Mouse() != MouseTracking::Off; }));
  s->Send(keys::F10);
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(s->Screen().Mouse(), MouseTracking::Off);
}

}  // namespace
}  // namespace calcport::e2e
