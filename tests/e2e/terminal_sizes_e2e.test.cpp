// The program on the terminal sizes that terminal windows open at: every screen whole at 80x24,
// and the 80x25 screens in the middle of a larger terminal while the editor takes all of it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/pty_harness.h"

namespace calcport::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kTitle = std::string(31, ' ') + "Calcport - 82/85/92";
const std::string kKeyRow = "     ║    F1    ║    F2    ║    F3    ║    F4    ║    F5    ║   F10    ║";

struct TerminalSizesE2e : ::testing::Test {
  // The program's working directory, nested in a scratch folder of the test's own.
  fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "calcport-e2e-XXXXXX").string();
    const fs::path work = fs::canonical(mkdtemp(pattern.data())) / "work";
    fs::create_directory(work);
    return work;
  }();
  ~TerminalSizesE2e() override {
    std::error_code ignored;
    fs::remove_all(dir.parent_path(), ignored);
  }

  std::unique_ptr<PtySession> Start(int columns, int rows,
                                    std::vector<std::string> args = {"--virtual", "ti85"}) {
    PtyOptions options;
    options.workingDirectory = dir.string();
    return std::make_unique<PtySession>(CALCPORT_BINARY, args, columns, rows, options);
  }
  void MakeFiles(int count) {
    for (int i = 1; i <= count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%02d.TXT", i);
      std::ofstream(dir / name) << "x";
    }
  }
  static bool MainScreenAt(const VirtualScreen& s, int column, int row) {
    const std::string indent(static_cast<size_t>(column - 1), ' ');
    return s.Row(row) == indent + kTitle && s.Row(row + 3) == indent + kKeyRow;
  }
  static void Quit(PtySession& s) {
    s.Send(keys::F10);
    EXPECT_EQ(s.WaitExit(), 0);
  }
};

// Each row of the main screen on a terminal of 24 rows: all of the 80x25 screen but its empty
// last row, the link and the directory included; then the exit lines in the shell.
TEST_F(TerminalSizesE2e, TheMainScreenAndTheExitScreenAreWholeAt80x24) {
  auto s = Start(80, 24);
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) { return MainScreenAt(v, 1, 1); }))
      << s->ScreenText();
  EXPECT_FALSE(s->Screen().Contains("needs a terminal"));
  EXPECT_EQ(s->ScreenRow(23), "     Link        two-wire cable on COM1 (virtual TI-85)");
  EXPECT_EQ(s->ScreenRow(24), "     Files go to " + dir.string());
  Quit(*s);
  EXPECT_NE(s->RawOutput().find("Calcport 82/85/92\r\nVersion 1.2 (03/96)\r\n"), std::string::npos);
}

// The browser gives up its last list row instead of the row with the full name; the highlight
// keeps a row below it in sight, and a resize lays the screen out again.
TEST_F(TerminalSizesE2e, TheBrowserKeepsItsNameRowAt80x24) {
  MakeFiles(30);
  auto s = Start(80, 24);
  ASSERT_TRUE(s->WaitForText("F10")) << s->ScreenText();
  s->Send(keys::F3);  // Convert lists the text files
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) {
    return v.Row(1).rfind("[ENTER] to select a file", 0) == 0 && v.Row(24) == "..";
  })) << s->ScreenText();
  // Rows 2 to 23 list the first 22 entries (the parent first).
  EXPECT_EQ(s->ScreenRow(2).substr(0, 8), "<PARENT>");
  EXPECT_EQ(s->ScreenRow(23).substr(0, 12), "F21      TXT");
  for (int i = 0; i < 21; ++i) s->Send(keys::Down);
  // Entry 22 (F21) highlighted: the list has scrolled by one, and F22 shows below it.
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) { return v.Row(24) == "F21.TXT"; }))
      << s->ScreenText();
  EXPECT_EQ(s->ScreenRow(22).substr(0, 12), "F21      TXT");
  EXPECT_EQ(s->ScreenRow(23).substr(0, 12), "F22      TXT");
  s->Send(keys::End);
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) { return v.Row(24) == "F30.TXT"; }))
      << s->ScreenText();
  EXPECT_EQ(s->ScreenRow(22).substr(0, 12), "F30      TXT");
  EXPECT_EQ(s->ScreenRow(23), "");
  // At 80x25 the last list row comes back, and the name goes to row 25.
  s->Resize(80, 25);
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) { return v.Row(25) == "F30.TXT"; }))
      << s->ScreenText();
  s->Resize(80, 24);
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) { return v.Row(24) == "F30.TXT"; }))
      << s->ScreenText();
  s->Send(keys::Esc);
  ASSERT_TRUE(s->WaitForText("Files go to")) << s->ScreenText();
  Quit(*s);
}

// A cable with nobody on it: the waiting screen, its hint under the frame, then the error window.
TEST_F(TerminalSizesE2e, TheReceiveWaitAndTheTransmitErrorAreWholeAt80x24) {
  auto s = Start(80, 24, {"--com1", "wire:cable"});
  ASSERT_TRUE(s->WaitForText("F10")) << s->ScreenText();
  s->Send(keys::F2);
  ASSERT_TRUE(s->WaitForText("2 - to Individual file")) << s->ScreenText();
  s->Send("2");
  ASSERT_TRUE(s->WaitForText("A key here cancels the receive.")) << s->ScreenText();
  const VirtualScreen& v = s->Screen();
  EXPECT_EQ(v.Cell(9, 4).ch, U'╔') << s->ScreenText();
  EXPECT_NE(v.Row(5).find("RECEIVING"), std::string::npos);
  EXPECT_NE(v.Row(19).find("Press a key to Quit"), std::string::npos);
  EXPECT_EQ(v.Row(21), std::string(8, ' ') + "╚" + [] {
    std::string edge;
    for (int i = 0; i < 60; ++i) edge += "═";
    return edge;
  }() + "╝");
  EXPECT_EQ(v.Row(22), std::string(9, ' ') + "Start Send on the calculator.");
  EXPECT_EQ(v.Row(23), std::string(9, ' ') + "Link: two-wire cable on COM1 (cable file cable)");
  EXPECT_EQ(v.Row(24), std::string(9, ' ') + "A key here cancels the receive.");
  s->Send("q");
  ASSERT_TRUE(s->WaitForText("Transmit Error !")) << s->ScreenText();
  EXPECT_TRUE(s->Screen().Contains("stopped by a key press")) << s->ScreenText();
  s->Send("q");
  ASSERT_TRUE(s->WaitForText("Files go to")) << s->ScreenText();
  Quit(*s);
}

// What the virtual calculator sends is sent back: the progress rows, then the browser with the
// send's summary on its last row; the Option menu's answers on rows 20 to 24.
TEST_F(TerminalSizesE2e, SendAndTheOptionMenuAreWholeAt80x24) {
  auto s = Start(80, 24);
  ASSERT_TRUE(s->WaitForText("F10")) << s->ScreenText();
  s->Send(keys::F2);
  ASSERT_TRUE(s->WaitForText("2 - to Individual file")) << s->ScreenText();
  s->Send("2");
  ASSERT_TRUE(s->WaitForText("as A.85N, MSG.85S, PROG1.85P")) << s->ScreenText();
  s->Send(keys::F1);
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) {
    return v.Row(1).rfind("[ENTER] to select a file", 0) == 0 && v.Row(3).rfind("A        85N", 0) == 0;
  })) << s->ScreenText();
  s->Send(keys::Down);
  s->WaitForQuiet(50);
  s->Send(keys::Enter);
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) {
    return v.Row(24) == "Sent 1 variable: \"A\"" && v.Row(1).rfind("[ENTER]", 0) == 0;
  })) << s->ScreenText();
  s->Send(keys::Esc);
  ASSERT_TRUE(s->WaitForText("Files go to")) << s->ScreenText();
  s->Send(keys::F5);
  ASSERT_TRUE(s->WaitForText("O P T I O N")) << s->ScreenText();
  s->Send(keys::Down);
  s->Send(keys::Enter);
  ASSERT_TRUE(s->WaitForText("Choose your configuration")) << s->ScreenText();
  EXPECT_EQ(s->ScreenRow(20), "       1 and 6   COM1            virtual TI-85");
  EXPECT_EQ(s->ScreenRow(24), "       5         parallel port   virtual TI-85");
  s->Send("6");
  ASSERT_TRUE(s->WaitForText("From the next transfer on: Graph Link on COM1 (virtual TI-85)"))
      << s->ScreenText();
  s->Send(keys::Esc);
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) {
    return v.Row(23) == "     Link        Graph Link on COM1 (virtual TI-85)";
  })) << s->ScreenText();
  Quit(*s);
}

// A damaged link.cfg at start-up: the file error window, "Press a key" included.
TEST_F(TerminalSizesE2e, TheFileErrorWindowIsWholeAt80x24) {
  std::ofstream(dir / "link.cfg") << '\x01';
  auto s = Start(80, 24);
  ASSERT_TRUE(s->WaitForText("Press a key")) << s->ScreenText();
  EXPECT_TRUE(s->Screen().Contains("File error")) << s->ScreenText();
  EXPECT_TRUE(s->Screen().Contains("link.cfg")) << s->ScreenText();
  s->Send("q");
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) { return MainScreenAt(v, 1, 1); }))
      << s->ScreenText();
  Quit(*s);
}

TEST_F(TerminalSizesE2e, TheEditorWorksAt80x24) {
  auto s = Start(80, 24);
  ASSERT_TRUE(s->WaitForText("F10")) << s->ScreenText();
  s->Send(keys::F4);
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) {
    return v.Row(24).find("F10 Menu") != std::string::npos;
  })) << s->ScreenText();
  EXPECT_FALSE(s->Screen().Contains("needs a terminal"));
  s->Send(keys::Alt('f'));
  s->Send("n");
  ASSERT_TRUE(s->WaitForText("Untitled")) << s->ScreenText();
  s->Send("typed");
  ASSERT_TRUE(s->WaitForText("typed")) << s->ScreenText();
  // The window fills the rows between the menu bar and the status line.
  EXPECT_EQ(s->Screen().Cell(80, 2).ch, U'╗');
  EXPECT_EQ(s->Screen().Cell(80, 23).ch, U'┘') << s->ScreenText();
  s->Send(keys::Alt('x'));
  ASSERT_TRUE(s->WaitForText("Save untitled file?")) << s->ScreenText();
  s->Send("n");
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) { return MainScreenAt(v, 1, 1); }))
      << s->ScreenText();
  Quit(*s);
}

// On 100x30 the 80x25 screens stand 10 columns and 2 rows in; the editor fills the terminal.
TEST_F(TerminalSizesE2e, OnALargerTerminalTheScreenIsCentredAndTheEditorFillsIt) {
  auto s = Start(100, 30);
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) { return MainScreenAt(v, 11, 3); }))
      << s->ScreenText();
  EXPECT_EQ(s->ScreenRow(1), "");
  EXPECT_EQ(s->ScreenRow(25), std::string(15, ' ') + "Link        two-wire cable on COM1 (virtual TI-85)");
  s->Send(keys::F4);
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) {
    return v.Row(30).find("F10 Menu") != std::string::npos;
  })) << s->ScreenText();
  s->Send(keys::Alt('x'));
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) { return MainScreenAt(v, 11, 3); }))
      << s->ScreenText();
  // Made smaller, the screen moves to stay in the middle.
  s->Resize(90, 25);
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) { return MainScreenAt(v, 6, 1); }))
      << s->ScreenText();
  Quit(*s);
}

}  // namespace
}  // namespace calcport::e2e
