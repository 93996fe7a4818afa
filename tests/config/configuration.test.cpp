/*
 * Checks that the UART flag and the port type pass through the two bytes of link.cfg, and what
 * loading and saving do when the file is missing, short or not a regular file. Loading finds the
 * file in the current directory, while saving is told its directory, so some tests change
 * directory to tell the two apart. The fixture's link and app.state.link reach the same settings:
 * a test sets or checks them through one and hands the other to the load or save.
 */
#include "config/configuration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/directory.h"
#include "platform/os/errors.h"
#include "support/headless_app.h"

namespace calcport::config {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads unformatted, so bytes such as 0x09 and 0x0A are not skipped as white space. A file that
// cannot be opened gives an empty vector, which fails the comparison.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Configuration : ::testing::Test {
  testing::HeadlessApp app;
  link::Link& link = app.link;

  void SetUp() override { app.state.StartDirectory = files::CurrentDirectory(); }
};

TEST_F(Configuration, LoadsTheUartFlagAndThePortType) {
  struct Case { std::vector<uint8_t> bytes; bool uart; int port; };
  const Case cases[] = {
      {{0x00, 0x06}, false, 6},        // the Graph Link on COM1, flag as saved
      {{0x01, 0x02}, true, 2},
      {{0x07, 0x09, 0xFF, 0x00}, true, 9},  // any non-zero flag; bytes after the second unread
      {{0x00, 0x00}, false, 1},        // outside the port table: the first port
      {{0x00, 0x0A}, false, 1},
      {{0x01, 0xFF}, true, 1},
  };
  for (const Case& c : cases) {
    WriteBytes("link.cfg", c.bytes);
    // Starts from the opposite flag and from port 4, which no row expects, so a field left alone
    // by the load fails its row. For 01 FF the flag must go from false to true and the port from 4
    // to 1.
    link.UartMode = !c.uart;
    link.PortType = 4;
    LoadConfiguration(app.state.link);
    EXPECT_EQ(link.UartMode, c.uart) << int(c.bytes[0]) << " " << int(c.bytes[1]);
    EXPECT_EQ(link.PortType, c.port) << int(c.bytes[0]) << " " << int(c.bytes[1]);
  }
}

TEST_F(Configuration, AMissingFileGivesTheDefaults) {
  link.UartMode = true;
  link.PortType = 8;
  LoadConfiguration(app.state.link);
  EXPECT_FALSE(link.UartMode);
  EXPECT_EQ(link.PortType, 1);
}

TEST_F(Configuration, AShortFileThrowsAndLeavesTheDefaults) {
  // The lone byte 0x01 would mean a set flag, yet the flag must end up false: a short file is not
  // applied in part.
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{0x01}}) {
    WriteBytes("link.cfg", bytes);
    link.UartMode = true;
    link.PortType = 8;
    try {
      LoadConfiguration(app.state.link);
      FAIL() << bytes.size() << " bytes loaded";
    } catch (const os::FileError& error) {
      EXPECT_EQ(error.Path(), "link.cfg");
    }
    EXPECT_FALSE(link.UartMode);
    EXPECT_EQ(link.PortType, 1);
  }
  fs::remove("link.cfg");
  fs::create_directory("link.cfg");  // opens, but cannot be read
  EXPECT_THROW(LoadConfiguration(app.state.link), os::FileError);
}

TEST_F(Configuration, SavesTwoBytesInTheStartDirectoryAndReturns) {
  fs::create_directory("elsewhere");
  // Leaves the start directory, so that a save relative to the current one would put link.cfg in
  // the wrong place and be noticed.
  files::ChangeDirectory("elsewhere");
  const std::string elsewhere = files::CurrentDirectory();
  link.UartMode = false;
  link.PortType = 6;
  SaveConfiguration(app.state.link, app.state.StartDirectory);
  EXPECT_EQ(files::CurrentDirectory(), elsewhere);
  EXPECT_FALSE(fs::exists("link.cfg"));
  const fs::path saved = fs::path(app.state.StartDirectory) / "link.cfg";
  EXPECT_EQ(ReadBytes(saved), (std::vector<uint8_t>{0x00, 0x06}));

  link.UartMode = true;  // the flag as the last set-up left it, whatever the port
  link.PortType = 3;
  SaveConfiguration(app.state.link, app.state.StartDirectory);
  EXPECT_EQ(ReadBytes(saved), (std::vector<uint8_t>{0x01, 0x03}));

  // The load needs the start directory as the current one to find the saved file; port 5 is set
  // only so that reading back 3 proves something.
  files::ChangeDirectory(app.state.StartDirectory);
  link.PortType = 5;
  LoadConfiguration(app.state.link);
  EXPECT_TRUE(link.UartMode);
  EXPECT_EQ(link.PortType, 3);
}

TEST_F(Configuration, AFailedSaveThrowsAndLeavesTheCurrentDirectory) {
  fs::create_directory("elsewhere");
  files::ChangeDirectory("elsewhere");
  const std::string elsewhere = files::CurrentDirectory();

  fs::create_directory(fs::path(app.state.StartDirectory) / "link.cfg");  // cannot be created
  try {
    SaveConfiguration(app.state.link, app.state.StartDirectory);
    FAIL() << "saved";
  } catch (const os::FileError& error) {
    EXPECT_EQ(error.Path(), app.state.StartDirectory + "/link.cfg");
  }
  EXPECT_EQ(files::CurrentDirectory(), elsewhere);

  app.state.StartDirectory = elsewhere + "/gone";
  EXPECT_THROW(SaveConfiguration(app.state.link, app.state.StartDirectory), os::FileError);
  EXPECT_EQ(files::CurrentDirectory(), elsewhere);
}

TEST_F(Configuration, APipeOrDeviceAsTheFileIsRefusedAtOnce) {
  // Opening a pipe to read normally waits for a writer, and none comes here. /dev/zero, further
  // down, would readily yield 00 00, which loads as the defaults, so only the exception shows the
  // refusal.
  ASSERT_EQ(mkfifo("link.cfg", 0644), 0);
  link.PortType = 8;
  EXPECT_THROW(LoadConfiguration(app.state.link), os::FileError);
  EXPECT_EQ(link.PortType, 1);
  fs::remove("link.cfg");
  fs::create_symlink("/dev/zero", "link.cfg");
  EXPECT_THROW(LoadConfiguration(app.state.link), os::FileError);
}

TEST_F(Configuration, SavingOverAPlantedLinkReplacesTheLinkAndNotItsTarget) {
  // The target lies outside the start directory. A write through the link would change its 07 07
  // 07, so both the new file and the old target are compared.
  const fs::path target = fs::path(app.state.StartDirectory).parent_path() / "precious";
  WriteBytes(target, {7, 7, 7});
  fs::create_symlink(target, "link.cfg");
  link.UartMode = true;
  link.PortType = 7;
  SaveConfiguration(app.state.link, app.state.StartDirectory);
  EXPECT_FALSE(fs::is_symlink("link.cfg"));
  EXPECT_EQ(ReadBytes("link.cfg"), (std::vector<uint8_t>{0x01, 0x07}));
  EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{7, 7, 7}));
}

}  // namespace
}  // namespace calcport::config
