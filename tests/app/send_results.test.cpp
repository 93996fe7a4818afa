// What a send tells the user once it has ended, and where the key that closes its notice goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/main_loop.h"
#include "send/send_rig.h"
#include "support/screen_text.h"

namespace calcport::app {
namespace {

using testing::ScreenText;

using terminal::Key;
using terminal::KeyEvent;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr uint64_t kWhenWaitedFor = uint64_t{1} << 40;

TEST(SendResults, ASendWithARefusalSaysSoAndItsClosingKeyGoesNowhereElse) {
  sim::Behaviour refuse;
  refuse.refuse["PROG"] = 2;
  testing::SendRig rig(sim::Model::Ti85, 1, refuse);
  testing::WriteFile("B.85G", testing::Ti85File({testing::Var("PROG", 0x12, testing::Bytes(5, 1)),
                                                 testing::Var("X", 0x00, testing::Bytes(10, 2))}));
  testing::WriteFile("A.85G", testing::Ti85File({testing::Var("Y", 0x00, testing::Bytes(10, 3))}));
  AppState state{rig.pc.console, rig.pc.link};
  rig.pc.terminal.PushKey(Key::Down);
  rig.pc.terminal.PushKey(Key::Down);
  rig.pc.terminal.PushKey(Key::Enter);
  rig.pc.terminal.PushAfterPolls(kWhenWaitedFor, KeyEvent::Char('S'));  // closes the notice
  EXPECT_THROW(RunSendLoop(state), terminal::ScriptExhausted);
  EXPECT_FALSE(rig.pc.link.AbortFlag);
  EXPECT_THAT(state.LastResult, ElementsAre("Sent 1 variable: \"X\"",
                                            "The calculator refused \"PROG\" (code 2)."));
  EXPECT_THAT(ScreenText(rig.pc.console.Screen()), ::testing::Not(HasSubstr("Delete")));
  EXPECT_TRUE(std::filesystem::exists("B.85G"));
  // The browser is open again on the file just sent.
  const terminal::TextScreen& screen = rig.pc.console.Screen();
  EXPECT_EQ(screen.RowText(4).substr(0, 12), "B        85G");
  EXPECT_EQ(screen.At(1, 4).Foreground(), 15);
  EXPECT_NE(screen.At(1, 3).Foreground(), 15);
  // Until the first key, the bottom row says how the send went.
  EXPECT_EQ(screen.RowTrimmed(25), "Sent 1 variable: \"X\"  The calculator refused \"PROG\" (code 2).");
}

TEST(SendResults, AVariableTooLargeToSendIsNamedBesideTheErrorWindow) {
  testing::SendRig rig(sim::Model::Ti85, 1);
  testing::WriteFile("BIG.85P", testing::Ti85File({testing::Var("BIG", 0x12, testing::Bytes(32763, 1))}));
  AppState state{rig.pc.console, rig.pc.link};
  rig.pc.terminal.PushKey(Key::Down);
  rig.pc.terminal.PushKey(Key::Enter);
  rig.pc.terminal.PushAfterPolls(kWhenWaitedFor, KeyEvent::Char('x'));  // closes the notice
  // The error window waits for the next key; the box beside it says why.
  EXPECT_THROW(RunSendLoop(state), terminal::ScriptExhausted);
  const std::string screen = ScreenText(rig.pc.console.Screen());
  EXPECT_THAT(screen, HasSubstr("Transmit Error !"));
  EXPECT_THAT(screen, HasSubstr("The transfer ended early."));
  EXPECT_THAT(screen, HasSubstr("The variable \"BIG\" holds 32763 bytes of data."));
  EXPECT_THAT(rig.Calc().Packets(), ::testing::IsEmpty());
}

TEST(ConvertResults, TheBrowserOpensAgainOnTheFileJustConvertedOrWhosePromptWasCancelled) {
  for (const std::string answer : {"memo\r", "\x1b"}) {
    testing::SendRig rig(sim::Model::Ti92, 1);
    testing::WriteFile("a.txt", testing::Text("one\r\n"));
    testing::WriteFile("b.txt", testing::Text("two\r\n"));
    AppState state{rig.pc.console, rig.pc.link};
    rig.pc.terminal.PushKey(Key::Down);
    rig.pc.terminal.PushKey(Key::Down);
    rig.pc.terminal.PushKey(Key::Enter);
    // Typed once the prompt waits: the browser drops the keys pending behind its Enter.
    for (const char c : answer) {
      const KeyEvent key = c == '\r'     ? KeyEvent::Of(Key::Enter)
                           : c == '\x1b' ? KeyEvent::Of(Key::Esc)
                                         : KeyEvent::Char(static_cast<uint8_t>(c));
      rig.pc.terminal.PushAfterPolls(kWhenWaitedFor, key);
    }
    EXPECT_THROW(RunConvertLoop(state), terminal::ScriptExhausted);
    EXPECT_EQ(std::filesystem::exists("b.92_"), answer != "\x1b");
    const terminal::TextScreen& screen = rig.pc.console.Screen();
    EXPECT_EQ(screen.RowText(4).substr(0, 12), "b        txt") << answer;
    EXPECT_EQ(screen.At(1, 4).Foreground(), 15) << answer;
    EXPECT_NE(screen.At(1, 2).Foreground(), 15) << answer;
  }
}

}  // namespace
}  // namespace calcport::app
