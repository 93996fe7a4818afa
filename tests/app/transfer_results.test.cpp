// What the main loop shows once a transfer has ended, and where the keys that close its windows
// go.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/main_loop.h"
#include "receive/receive_rig.h"
#include "support/bytes.h"
#include "support/headless_app.h"
#include "support/screen_text.h"

namespace calcport::app {
namespace {

using testing::ScreenText;

using terminal::Key;
using terminal::KeyEvent;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr uint64_t kWhenWaitedFor = uint64_t{1} << 40;

bool RunUntilTheScriptEnds(AppState& state) {
  try {
    RunMainLoop(state);
    return true;
  } catch (const terminal::ScriptExhausted&) {
    return false;
  }
}

struct ClosingKey {
  const char* name;
  KeyEvent key;
};
const ClosingKey kClosingKeys[] = {
    {"Enter", KeyEvent::Of(Key::Enter)},
    {"Esc", KeyEvent::Of(Key::Esc)},
    {"S", KeyEvent::Char('S')},
    {"c", KeyEvent::Char('c')},
};

TEST(TransferResults, TheKeyThatClosesTheErrorWindowAfterAReceiveGoesNowhereElse) {
  for (const ClosingKey& c : kClosingKeys) {
    testing::HeadlessApp app;
    app.terminal.Type("r");
    app.terminal.PushAfterPolls(3, KeyEvent::Char('2'));
    app.terminal.PushAfterPolls(200, KeyEvent::Char(' '));  // aborts the receive as it waits
    app.terminal.PushAfterPolls(kWhenWaitedFor, c.key);     // closes the error window
    // Esc or "c" handed on would end the program or open the browser.
    EXPECT_FALSE(RunUntilTheScriptEnds(app.state)) << c.name;
    EXPECT_EQ(app.Screen().RowTrimmed(5).find("Receive") != std::string::npos, true) << c.name;
    EXPECT_EQ(app.Screen().RowTrimmed(8), "     The transfer was stopped by a key press.") << c.name;
  }
}

TEST(TransferResults, TheKeyThatClosesTheErrorWindowAfterASendGoesNowhereElse) {
  for (const ClosingKey& c : kClosingKeys) {
    testing::HeadlessApp app;
    // A stream of one variable header and the end; the two-wire cable with nobody on it never
    // takes the first bit.
    testing::WriteFile("A.92_", testing::Hex("12 00 89 06 0C 00 05 00 00 00 12 06 6D 61 69 6E 5C 70 8E 02"
                                             " 00 00 04 00 89 92 00 00"));
    app.terminal.Type("s");
    app.terminal.PushAfterPolls(3, KeyEvent::Of(Key::Down));
    app.terminal.PushAfterPolls(4, KeyEvent::Of(Key::Enter));
    app.terminal.PushAfterPolls(300, KeyEvent::Char(' '));
    app.terminal.PushAfterPolls(kWhenWaitedFor, c.key);
    const std::string here = std::filesystem::current_path().string();
    EXPECT_FALSE(RunUntilTheScriptEnds(app.state)) << c.name;
    // The browser is open again in the same directory, with nothing asked: Enter would have
    // gone to the parent, Esc left it, "S" asked to delete.
    EXPECT_EQ(app.Screen().RowText(1).rfind("[ENTER] to select a file", 0), 0u)
        << c.name << "\n" << ScreenText(app.Screen());
    EXPECT_EQ(std::filesystem::current_path().string(), here) << c.name;
    EXPECT_THAT(ScreenText(app.Screen()), ::testing::Not(HasSubstr("Delete"))) << c.name;
    EXPECT_TRUE(std::filesystem::exists("A.92_")) << c.name;
    EXPECT_THAT(app.state.LastResult, ::testing::Contains("The transfer was stopped by a key press."))
        << c.name;
  }
}

TEST(TransferResults, ACancelledGroupNameReceivesNothing) {
  for (const char* typed : {"\r", "\x1b", "ab\x1b\x1b"}) {
    testing::HeadlessApp app;
    app.terminal.Type("r");
    app.terminal.PushAfterPolls(3, KeyEvent::Char('1'));
    for (const char* k = typed; *k; ++k)
      app.terminal.PushAfterPolls(4, KeyEvent::Char(*k));
    // Had a receive begun, this key would have aborted it and opened the error window.
    app.terminal.PushAfterPolls(kWhenWaitedFor, KeyEvent::Char('x'));
    EXPECT_FALSE(RunUntilTheScriptEnds(app.state)) << typed;
    EXPECT_THAT(ScreenText(app.Screen()), ::testing::Not(HasSubstr("Transmit Error"))) << typed;
    EXPECT_THAT(app.state.LastResult, IsEmpty()) << typed;
    EXPECT_TRUE(std::filesystem::is_empty(app.directory.Path())) << typed;
  }
}

struct ReceiveApp {
  ReceiveApp(sim::Model model, std::vector<sim::Variable> memory = {}, sim::Behaviour behaviour = {})
      : rig(model, 1, std::move(memory), behaviour) {}
  testing::ReceiveRig rig;
  AppState state{rig.console, rig.link};
};

TEST(TransferResults, AReceiveEndsWithoutAKeyAndTheSummaryNamesTheDirectoryAndTheFiles) {
  ReceiveApp app(sim::Model::Ti85);
  app.rig.terminal.Type("2");
  RunReceive(app.state);  // would wait for a key the script does not have
  ASSERT_FALSE(app.rig.link.AbortFlag);
  const std::string directory = std::filesystem::current_path().string();
  EXPECT_THAT(app.state.LastResult,
              ElementsAre("Received 3 variables: \"A\", \"MSG\", \"PROG1\"", "Stored in " + testing::PathInField(directory, 62),
                          "as A.85N, MSG.85S, PROG1.85P"));
  // The main screen shows it under the function keys.
  app.rig.terminal.PushAfterPolls(kWhenWaitedFor, KeyEvent::Char('x'));
  EXPECT_FALSE(RunUntilTheScriptEnds(app.state));
  EXPECT_EQ(app.rig.console.Screen().RowTrimmed(8), "     Received 3 variables: \"A\", \"MSG\", \"PROG1\"");
  EXPECT_EQ(app.rig.console.Screen().RowTrimmed(10), "     as A.85N, MSG.85S, PROG1.85P");
}

TEST(TransferResults, AnotherModelIsNamedByItsMachineIdWithoutAnErrorWindow) {
  sim::Behaviour other;
  other.machineId = 0x84;
  ReceiveApp app(sim::Model::Ti85, {}, other);
  app.rig.terminal.Type("2");
  RunReceive(app.state);
  EXPECT_FALSE(app.rig.link.AbortFlag);
  EXPECT_THAT(app.state.LastResult, ::testing::Contains("Machine id 0x84 is no calculator of the link port."));
  EXPECT_THAT(app.state.LastResult, ::testing::Contains("No variable was received."));
}

}  // namespace
}  // namespace calcport::app
