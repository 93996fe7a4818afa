// A Graph Link whose calculator side goes away in the middle of a receive in the full screen:
// the device window tells which port failed and why, and the main screen comes back.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "e2e/pty_harness.h"
#include "sim/pty.h"

namespace calcport::e2e {
namespace {

namespace fs = std::filesystem;

TEST(PortFailureE2e, AHangUpDuringAReceiveIsShownWithTheDeviceAndTheMainScreenComesBack) {
  std::string pattern = (fs::temp_directory_path() / "calcport-e2e-XXXXXX").string();
  const fs::path dir = fs::canonical(mkdtemp(pattern.data())) / "work";
  fs::create_directory(dir);
  std::ofstream(dir / "link.cfg", std::ios::binary) << std::string("\x01\x06", 2);  // Graph Link, COM1

  auto calculator = std::make_unique<sim::PseudoTerminal>();
  const std::string device = calculator->SlavePath();
  PtyOptions options;
  options.workingDirectory = dir.string();
  PtySession session(CALCPORT_BINARY, {"--com1", device}, 80, 25, options);
  ASSERT_TRUE(session.WaitForText("F10")) << session.ScreenText();
  session.Send(keys::F2);
  ASSERT_TRUE(session.WaitForText("2 - to Individual file")) << session.ScreenText();
  session.Send("2");
  ASSERT_TRUE(session.WaitForText("RECEIVING")) << session.ScreenText();

  calculator.reset();  // unplugged
  ASSERT_TRUE(session.WaitForText("The link port cannot be used")) << session.ScreenText();
  session.WaitForQuiet(50);
  const VirtualScreen& screen = session.Screen();
  EXPECT_TRUE(screen.Contains(device)) << screen.Text();
  EXPECT_TRUE(screen.Contains("hung up") || screen.Contains(std::strerror(EIO))) << screen.Text();
  EXPECT_TRUE(screen.Contains("Check that the cable")) << screen.Text();

  session.Send(" ");
  ASSERT_TRUE(session.WaitFor([](const VirtualScreen& s) {
    return s.Row(5).find("Receive") != std::string::npos && !s.Contains("cannot be used");
  })) << session.ScreenText();
  session.WaitForQuiet(50);
  session.Send(keys::F10);
  EXPECT_EQ(session.WaitExit(), 0);
  fs::remove_all(dir.parent_path());
}

}  // namespace
}  // namespace calcport::e2e
