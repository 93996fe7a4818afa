// The error window that a deletion the browser cannot finish opens in the main loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "support/error_window_text.h"
#include "support/headless_app.h"
#include "support/test_mount.h"

namespace calcport::app {
namespace {

struct ErrorWindows : ::testing::Test {
  testing::HeadlessApp app;
  terminal::TextScreen& screen = app.Screen();

  std::string Body() const { return testing::ErrorWindowBody(screen); }
};

TEST_F(ErrorWindows, ADeletionThatLeavesAMountPointIsReportedFromTheBrowser) {
  std::filesystem::create_directories("SUB/mnt");
  const std::filesystem::path outside = app.directory.Root() / "outside";
  std::filesystem::create_directory(outside);
  const testing::TestMount mount = testing::TestMount::Bind(outside, "SUB/mnt");
  if (!mount.Mounted()) GTEST_SKIP() << "mounting is not allowed here: " << mount.Why();
  // Each key becomes pending when the program waits for one: Convert, "SUB" below "<PARENT>",
  // Del, and the confirmation.
  constexpr uint64_t kWhenWaitedFor = uint64_t{1} << 40;
  for (const terminal::KeyEvent& key :
       {terminal::KeyEvent::Char('c'), terminal::KeyEvent::Of(terminal::Key::Down),
        terminal::KeyEvent::Of(terminal::Key::Del), terminal::KeyEvent::Char('y')})
    app.terminal.PushAfterPolls(kWhenWaitedFor, key);
  EXPECT_THROW(RunMainLoop(app.state), terminal::ScriptExhausted);  // in the error window
  EXPECT_EQ(Body(), "SUB 1 entry left: mnt is a mount point");
  EXPECT_TRUE(std::filesystem::is_directory("SUB/mnt"));
}

}  // namespace
}  // namespace calcport::app
