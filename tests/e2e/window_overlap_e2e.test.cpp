// Windows that open over others, in the real program on a pseudo-terminal: each stands whole,
// and nothing of what lies beneath shows at its edges.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/pty_harness.h"

namespace calcport::e2e {
namespace {

namespace fs = std::filesystem;

std::string Repeat(const std::string& glyph, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += glyph;
  return text;
}

// True when every cell of the rectangle (1-based, inclusive) is a space on black.
bool Blank(const VirtualScreen& screen, int x1, int y1, int x2, int y2) {
  for (int row = y1; row <= y2; ++row)
    for (int column = x1; column <= x2; ++column) {
      const ScreenCell cell = screen.Cell(column, row);
      if (cell.ch != U' ' || (cell.DosAttribute() >> 4) != 0) return false;
    }
  return true;
}

struct WindowOverlapE2e : ::testing::Test {
  fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "calcport-e2e-XXXXXX").string();
    const fs::path work = fs::path(mkdtemp(pattern.data())) / "work";
    fs::create_directory(work);
    return work;
  }();
  ~WindowOverlapE2e() override {
    std::error_code ignored;
    fs::remove_all(dir.parent_path(), ignored);
  }

  std::unique_ptr<PtySession> Start() {
    PtyOptions options;
    options.workingDirectory = dir.string();
    auto session = std::make_unique<PtySession>(
        CALCPORT_BINARY, std::vector<std::string>{"--virtual", "ti85"}, 80, 25, options);
    EXPECT_TRUE(session->WaitForText("F10")) << session->ScreenText();
    return session;
  }

  static void Quit(PtySession& session) {
    session.WaitForQuiet(50);
    session.Send(keys::F10);
    EXPECT_EQ(session.WaitExit(), 0);
  }
};

// Each test waits for the whole of what it expects: the screen arrives in pieces, and a window
// drawn over another shows its fault only once both are there, so a screen that never reaches
// the state expected fails on the wait's timeout.

TEST_F(WindowOverlapE2e, TheGroupNameWindowStandsAloneWithItsOwnBottomEdge) {
  auto s = Start();
  s->Send(keys::F2);
  ASSERT_TRUE(s->WaitForText("2 - to Individual file")) << s->ScreenText();
  s->Send("1");
  EXPECT_TRUE(s->WaitFor([](const VirtualScreen& screen) {
    return screen.Contains("Group Name") && !screen.Contains("RECEIVE") &&
           screen.Row(10) == std::string(28, ' ') + "╔" + Repeat("═", 21) + "╗" &&
           screen.Row(15) == std::string(28, ' ') + "╚" + Repeat("═", 21) + "╝" &&
           Blank(screen, 1, 9, 28, 16) && Blank(screen, 52, 9, 80, 16);
  })) << s->ScreenText();
  s->Send(keys::Esc);  // an empty name receives nothing
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) { return !v.Contains("Group Name"); }))
      << s->ScreenText();
  Quit(*s);
}

TEST_F(WindowOverlapE2e, TheOptionMenuAndTheReceiveChoiceOpenWithoutTheLastSummaryBesideThem) {
  auto s = Start();
  s->Send(keys::F2);
  ASSERT_TRUE(s->WaitForText("2 - to Individual file")) << s->ScreenText();
  s->Send("2");
  // The summary of the receive stands under the function keys.
  const auto summary = [](const VirtualScreen& screen) {
    return screen.Row(8).starts_with("     Received ") && !screen.Contains("RECEIVE");
  };
  ASSERT_TRUE(s->WaitFor(summary, 10000)) << s->ScreenText();
  s->WaitForQuiet(50);

  s->Send(keys::F5);
  EXPECT_TRUE(s->WaitFor([](const VirtualScreen& screen) {
    return screen.Row(16).find("Return") != std::string::npos &&
           screen.Row(18) == std::string(13, ' ') + "╚" + Repeat("═", 51) + "╝" &&
           !screen.Contains("Received") && Blank(screen, 1, 7, 13, 25) &&
           Blank(screen, 67, 7, 80, 25);
  })) << s->ScreenText();

  // Once the menu is left, the summary is back; the Receive choice opens without it.
  s->Send(keys::Esc);
  ASSERT_TRUE(s->WaitFor(summary)) << s->ScreenText();
  s->WaitForQuiet(50);
  s->Send(keys::F2);
  EXPECT_TRUE(s->WaitFor([](const VirtualScreen& screen) {
    return screen.Contains("2 - to Individual file") && !screen.Contains("Received") &&
           Blank(screen, 1, 8, 26, 25);
  })) << s->ScreenText();
  s->Send("x");  // no transfer
  ASSERT_TRUE(s->WaitFor(summary)) << s->ScreenText();
  Quit(*s);
}

TEST_F(WindowOverlapE2e, ThePortChooserShowsNothingOfTheMenuItemBeneathIt) {
  auto s = Start();
  s->Send(keys::F5);
  ASSERT_TRUE(s->WaitForText("O P T I O N")) << s->ScreenText();
  s->WaitForQuiet(50);
  s->Send(keys::Down);
  s->WaitForQuiet(50);
  s->Send(keys::Enter);
  // Inside the menu's frame, left and right of the chooser's yellow frame.
  EXPECT_TRUE(s->WaitFor([](const VirtualScreen& screen) {
    return screen.Contains("8 - COM3 9-COM4 Graph link") && screen.Cell(19, 14).ch == U'║' &&
           screen.Cell(61, 14).ch == U'║' && Blank(screen, 15, 8, 18, 17) &&
           Blank(screen, 62, 8, 65, 17);
  })) << s->ScreenText();
  s->Send("1");
  ASSERT_TRUE(s->WaitForText("Change port")) << s->ScreenText();
  s->Send(keys::Esc);
  ASSERT_TRUE(s->WaitFor([](const VirtualScreen& v) { return !v.Contains("O P T I O N"); }))
      << s->ScreenText();
  Quit(*s);
}

}  // namespace
}  // namespace calcport::e2e
