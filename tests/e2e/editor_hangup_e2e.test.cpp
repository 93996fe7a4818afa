// The built program's editor when its terminal goes away: modified texts are rescued beside
// their files, the program ends at once, also while the DOS shell runs or when the hang-up
// signal is ignored, and the next Open of a rescued file says so.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/pty_harness.h"

namespace calcport::e2e {
namespace {

namespace fs = std::filesystem;

struct EditorHangupE2e : ::testing::Test {
  fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "calcport-e2e-XXXXXX").string();
    return fs::path(mkdtemp(pattern.data()));
  }();
  fs::path dir = [this] {
    fs::create_directory(root / "work");
    return root / "work";
  }();
  ~EditorHangupE2e() override { fs::remove_all(root); }

  // Calcport in the work folder; with `ignoreHangup`, started as nohup starts it, with SIGHUP
  // ignored, so that only the lost terminal itself tells it.
  std::unique_ptr<PtySession> Start(bool ignoreHangup = false) {
    PtyOptions options;
    options.workingDirectory = dir.string();
    options.environment = {{"SHELL", "/bin/sh"}};
    if (!ignoreHangup)
      return std::make_unique<PtySession>(CALCPORT_BINARY, std::vector<std::string>{"--virtual", "ti85"},
                                          80, 25, options);
    const std::vector<std::string> args{"-c", "trap '' HUP; exec \"$0\" --virtual ti85", CALCPORT_BINARY};
    return std::make_unique<PtySession>("/bin/sh", args, 80, 25, options);
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }

  // F4, then NOTES.TXT (which holds "old") opened through F3 and typed into, and a new
  // untitled text typed; no rescued copy from before.
  void EditTwoTexts(PtySession& s) {
    fs::remove(dir / "NOTES.SAV");
    fs::remove(dir / "UNTITLED.SAV");
    WriteFile("NOTES.TXT", "old");
    ASSERT_TRUE(s.WaitForText("Editor")) << s.ScreenText();
    s.Send(keys::F4);
    ASSERT_TRUE(s.WaitForText("F10 Menu")) << s.ScreenText();
    s.Send(keys::F3);
    ASSERT_TRUE(s.WaitForText("Open file")) << s.ScreenText();
    s.Send("NOTES.TXT");
    s.Send(keys::Enter);
    ASSERT_TRUE(s.WaitForText("NOTES.TXT")) << s.ScreenText();
    ASSERT_TRUE(s.WaitFor([](const VirtualScreen& v) { return !v.Contains("Open file"); }));
    s.Send("new ");
    ASSERT_TRUE(s.WaitForText("1:5")) << s.ScreenText();
    s.Send(keys::Alt('f'));
    ASSERT_TRUE(s.WaitForText("Save all")) << s.ScreenText();
    s.Send("n");
    ASSERT_TRUE(s.WaitForText("Untitled")) << s.ScreenText();
    s.Send("untitled words");
    ASSERT_TRUE(s.WaitForText("1:15")) << s.ScreenText();
  }

  // The terminal closed: the program ends soon, both texts rescued, the file as it was.
  void ExpectRescuedOnHangup(PtySession& s) {
    s.CloseTerminal();
    EXPECT_NE(s.WaitExit(3000), -1) << "still running after the terminal went away";
    EXPECT_EQ(Read("NOTES.SAV"), "new old");
    EXPECT_EQ(Read("UNTITLED.SAV"), "untitled words");
    EXPECT_EQ(Read("NOTES.TXT"), "old");
  }
};

TEST_F(EditorHangupE2e, ClosingTheTerminalRescuesEveryModifiedTextAndTheNextOpenSaysSo) {
  for (const bool ignoreHangup : {false, true}) {
    SCOPED_TRACE(ignoreHangup ? "SIGHUP ignored" : "SIGHUP");
    auto s = Start(ignoreHangup);
    EditTwoTexts(*s);
    if (::testing::Test::HasFatalFailure()) return;
    ExpectRescuedOnHangup(*s);
  }

  auto s = Start();
  ASSERT_TRUE(s->WaitForText("Editor")) << s->ScreenText();
  s->Send(keys::F4);
  ASSERT_TRUE(s->WaitForText("F10 Menu")) << s->ScreenText();
  s->Send(keys::F3);
  ASSERT_TRUE(s->WaitForText("Open file")) << s->ScreenText();
  s->Send("NOTES.TXT");
  s->Send(keys::Enter);
  ASSERT_TRUE(s->WaitForText("NOTES.SAV")) << s->ScreenText();
  s->Send(keys::Enter);
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) { return !v.Contains("NOTES.SAV"); }));
  EXPECT_NE(s->ScreenRow(2).find("NOTES.TXT"), std::string::npos) << s->ScreenText();
  s->Send(keys::Alt('x'));
  ASSERT_TRUE(s->WaitForText("F4    ║")) << s->ScreenText();
  s->Send(keys::F10);
  EXPECT_EQ(s->WaitExit(), 0);
}

TEST_F(EditorHangupE2e, ClosingTheTerminalWhileTheDosShellRunsEndsTheProgram) {
  for (const bool ignoreHangup : {false, true}) {
    SCOPED_TRACE(ignoreHangup ? "SIGHUP ignored" : "SIGHUP");
    auto s = Start(ignoreHangup);
    EditTwoTexts(*s);
    if (::testing::Test::HasFatalFailure()) return;
    s->Send(keys::Alt('f'));
    ASSERT_TRUE(s->WaitForText("DOS shell")) << s->ScreenText();
    s->Send("d");
    ASSERT_TRUE(s->WaitForText("Type exit")) << s->ScreenText();
    s->WaitForQuiet();
    ExpectRescuedOnHangup(*s);
  }
}

}  // namespace
}  // namespace calcport::e2e
