#include "screen/error_windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "support/headless_app.h"
#include "support/test_mount.h"

namespace calcport::app {
namespace {

using screen::ShowDeviceError;
using screen::ShowFileError;

struct ErrorWindows : ::testing::Test {
  testing::HeadlessApp app;
  terminal::TextScreen& screen = app.Screen();

  // The window's text rows (between the frame's sides, columns 12 to 68) from the title down.
  std::vector<std::string> WindowRows() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) {
      if (screen.RowText(row)[10] != '\xBA') continue;  // the frame's left side
      std::string text = screen.RowText(row).substr(11, 57);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      rows.push_back(text);
    }
    return rows;
  }
  // The rows between the title and "Press a key", joined by spaces.
  std::string Body() const {
    const std::vector<std::string> rows = WindowRows();
    std::string body;
    for (size_t i = 2; i + 2 < rows.size(); ++i)
      body += (body.empty() ? "" : " ") + rows[i].substr(1);
    return body;
  }
};

TEST_F(ErrorWindows, ALongReasonIsWrappedWholeAndNothingIsCut) {
  const std::string hint =
      "Permission denied: this user may not use the serial ports. Join the dialout group "
      "(sudo usermod -aG dialout $USER) and log in again.";
  app.terminal.Type("q");
  ShowDeviceError(app.console, os::DeviceError("/dev/ttyS0", "Permission denied", hint));
  EXPECT_EQ(Body(), "/dev/ttyS0 Permission denied " + hint);
  const std::vector<std::string> rows = WindowRows();
  ASSERT_GE(rows.size(), 6u);
  EXPECT_EQ(rows.front(), " The link port cannot be used");
  EXPECT_EQ(rows.back(), " Press a key");
  for (const std::string& row : rows) EXPECT_LE(row.size(), 56u) << row;
  EXPECT_EQ(screen.Window(), (terminal::Rect{1, 1, 80, 25}));
}

TEST_F(ErrorWindows, APortInUseIsOneSentenceWithTheDevice) {
  app.terminal.Type("q");
  ShowDeviceError(app.console, os::DeviceError::InUse("/dev/ttyUSB0"));
  const std::vector<std::string> rows = WindowRows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[2], " /dev/ttyUSB0 is in use by another program");
}

TEST_F(ErrorWindows, AWindowTooTallForItsUsualPlaceGrowsUpwardsAndALongPathIsBrokenWhole) {
  const std::string path = "/" + std::string(120, 'd') + "/PROG.85P";
  std::string reason;
  for (int i = 0; i < 100; ++i) reason += "word" + std::to_string(i) + " ";
  reason.pop_back();
  app.terminal.Type("q");
  ShowFileError(app.console, os::FileError(path, reason));
  // The path has no space to break at: it is cut into whole lines, its end kept.
  const std::vector<std::string> rows = WindowRows();
  EXPECT_EQ(rows[2].substr(1) + rows[3].substr(1) + rows[4].substr(1), path);
  EXPECT_EQ(Body(),
            rows[2].substr(1) + " " + rows[3].substr(1) + " " + rows[4].substr(1) + " " + reason);
  EXPECT_GT(rows.size(), 13u) << "more rows than fit below row 9";
  EXPECT_EQ(rows.front(), " File error");
  EXPECT_EQ(rows.back(), " Press a key");
}

TEST_F(ErrorWindows, TextLongerThanTheScreenKeepsItsStartAndMarksTheCut) {
  std::string reason;
  for (int i = 0; i < 400; ++i) reason += "w" + std::to_string(i) + " ";
  app.terminal.Type("q");
  ShowFileError(app.console, os::FileError("F", reason));
  const std::vector<std::string> rows = WindowRows();
  EXPECT_EQ(rows.size(), 20u);
  EXPECT_TRUE(Body().starts_with("F w0 w1 w2 ")) << Body();
  EXPECT_TRUE(rows[rows.size() - 3].ends_with("...")) << rows[rows.size() - 3];
}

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
