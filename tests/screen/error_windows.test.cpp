// The windows that report a failed file operation or an unusable link device.
#include "screen/error_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/headless_terminal.h"
#include "support/error_window_text.h"

namespace calcport::screen {
namespace {

// The members build on each other in the order they are declared: the console needs the terminal
// and screen refers into the console, so reordering them would break the set-up.
struct ErrorWindows : ::testing::Test {
  terminal::HeadlessTerminal terminal;
  terminal::Console console{terminal};
  terminal::TextScreen& screen = console.Screen();

  std::vector<std::string> WindowRows() const { return testing::ErrorWindowRows(screen); }
  std::string Body() const { return testing::ErrorWindowBody(screen); }
};

TEST_F(ErrorWindows, ALongReasonIsWrappedWholeAndNothingIsCut) {
  const std::string hint =
      "Permission denied: this user may not use the serial ports. Join the dialout group "
      "(sudo usermod -aG dialout $USER) and log in again.";
  // The key that closes the window is scripted before the call, because the call waits for one and
  // a script that runs out ends in an exception.
  terminal.Type("q");
  ShowDeviceError(console, os::DeviceError("/dev/ttyS0", "Permission denied", hint));
  EXPECT_EQ(Body(), "/dev/ttyS0 Permission denied " + hint);
  const std::vector<std::string> rows = WindowRows();
  // Title, prompt and the row next to each take four rows, so six means that the text itself fills
  // at least two.
  ASSERT_GE(rows.size(), 6u);
  EXPECT_EQ(rows.front(), " The link port cannot be used");
  EXPECT_EQ(rows.back(), " Press a key");
  for (const std::string& row : rows) EXPECT_LE(row.size(), 56u) << row;
  EXPECT_EQ(screen.Window(), (terminal::Rect{1, 1, 80, 25}));
}

TEST_F(ErrorWindows, APortInUseIsOneSentenceWithTheDevice) {
  terminal.Type("q");
  ShowDeviceError(console, os::DeviceError::InUse("/dev/ttyUSB0"));
  const std::vector<std::string> rows = WindowRows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[2], " /dev/ttyUSB0 is in use by another program");
}

TEST_F(ErrorWindows, AWindowTooTallForItsUsualPlaceGrowsUpwardsAndALongPathIsBrokenWhole) {
  const std::string path = "/" + std::string(120, 'd') + "/PROG.85P";
  std::string reason;
  for (int i = 0; i < 100; ++i) reason += "word" + std::to_string(i) + " ";
  reason.pop_back();
  terminal.Type("q");
  ShowFileError(console, os::FileError(path, reason));
  // The path has no space to break at: it is cut into whole lines, its end kept.
  const std::vector<std::string> rows = WindowRows();
  // The path has 1 + 120 + 9 = 130 characters. With at most 55 to a row after the leading space,
  // that takes three rows; substr(1) drops the space.
  EXPECT_EQ(rows[2].substr(1) + rows[3].substr(1) + rows[4].substr(1), path);
  EXPECT_EQ(Body(),
            rows[2].substr(1) + " " + rows[3].substr(1) + " " + rows[4].substr(1) + " " + reason);
  // The reason has 689 characters and needs at least 13 rows; with three for the path and four
  // around the text that makes 20.
  EXPECT_GT(rows.size(), 13u) << "more rows than fit below row 9";
  EXPECT_EQ(rows.front(), " File error");
  EXPECT_EQ(rows.back(), " Press a key");
}

TEST_F(ErrorWindows, TextLongerThanTheScreenKeepsItsStartAndMarksTheCut) {
  std::string reason;
  for (int i = 0; i < 400; ++i) reason += "w" + std::to_string(i) + " ";
  terminal.Type("q");
  ShowFileError(console, os::FileError("F", reason));
  const std::vector<std::string> rows = WindowRows();
  EXPECT_EQ(rows.size(), 20u);
  EXPECT_TRUE(Body().starts_with("F w0 w1 w2 ")) << Body();
  // The prompt and the row above it come last, so the last row of text is the third from the end.
  EXPECT_TRUE(rows[rows.size() - 3].ends_with("...")) << rows[rows.size() - 3];
}

}  // namespace
}  // namespace calcport::screen
