// The built program's editor in a real pseudo-terminal: F4 opens it, a text is written and
// saved, Alt+X leads back to the main screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/pty_harness.h"

namespace calcport::e2e {
namespace {

struct EditorE2e : ::testing::Test {
  std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "calcport-e2e-XXXXXX").string();
    return std::filesystem::path(mkdtemp(pattern.data()));
  }();
  ~EditorE2e() override { std::filesystem::remove_all(dir); }

  std::unique_ptr<PtySession> Start(int columns, int rows) {
    PtyOptions options;
    options.workingDirectory = dir.string();
    const std::vector<std::string> args{"--virtual", "ti85"};
    return std::make_unique<PtySession>(CALCPORT_BINARY, args, columns, rows, options);
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // F4, File New, two lines typed, F2 and a name, Alt+X: the main screen again.
  void WriteAndSave(PtySession& s) {
    ASSERT_TRUE(s.WaitForText("Editor")) << s.ScreenText();
    s.Send(keys::F4);
    ASSERT_TRUE(s.WaitForText("F10 Menu")) << s.ScreenText();
    EXPECT_NE(s.ScreenRow(1).find("File"), std::string::npos);
    s.Send(keys::Alt('f'));
    ASSERT_TRUE(s.WaitForText("Save all")) << s.ScreenText();
    s.Send("n");
    ASSERT_TRUE(s.WaitForText("Untitled")) << s.ScreenText();
    s.Send("first line");
    s.Send(keys::Enter);
    s.Send("second");
    ASSERT_TRUE(s.WaitForText("2:7")) << s.ScreenText();
    s.Send(keys::F2);
    ASSERT_TRUE(s.WaitForText("Save file as")) << s.ScreenText();
    s.Send("E2E.TXT");
    s.Send(keys::Enter);
    ASSERT_TRUE(s.WaitForText("E2E.TXT")) << s.ScreenText();
    ASSERT_TRUE(s.WaitFor([](const VirtualScreen& v) { return !v.Contains("Save file as"); }))
        << s.ScreenText();
    s.Send(keys::Alt('x'));
    ASSERT_TRUE(s.WaitForText("F4    ║")) << s.ScreenText();
    EXPECT_FALSE(s.Screen().Contains("F10 Menu"));
    EXPECT_EQ(Read("E2E.TXT"), "first line\r\nsecond");
  }
};

TEST_F(EditorE2e, F4OpensTheEditorWhereATextIsWrittenSavedAndLeftWithAltX) {
  auto s = Start(80, 25);
  WriteAndSave(*s);
  s->Send(keys::F10);
  EXPECT_EQ(s->WaitExit(), 0);
}

// The editor uses the whole of a larger terminal, and the main screen is itself again after it.
TEST_F(EditorE2e, OnA132By43TerminalTheEditorUsesTheWholeScreen) {
  auto s = Start(132, 43);
  ASSERT_TRUE(s->WaitForText("Editor")) << s->ScreenText();
  s->Send(keys::F4);
  ASSERT_TRUE(s->WaitForText("F10 Menu")) << s->ScreenText();
  EXPECT_NE(s->ScreenRow(43).find("F10 Menu"), std::string::npos);
  s->Send(keys::Alt('f'));
  s->Send("n");
  ASSERT_TRUE(s->WaitForText("Untitled")) << s->ScreenText();
  // The window's right edge is the terminal's last column.
  EXPECT_EQ(s->Screen().Cell(132, 2).ch, U'╗');
  s->Send(keys::Alt('x'));
  ASSERT_TRUE(s->WaitForText("F4    ║")) << s->ScreenText();
  WriteAndSave(*s);
}

}  // namespace
}  // namespace calcport::e2e
