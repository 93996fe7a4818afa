// The port options of the command line and the I/O bus they build, the built-in calculator
// included.
#include "config/port_options.h"

#include <poll.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/command_line.h"
#include "link/link.h"
#include "link/link_rig.h"
#include "link/transport.h"
#include "platform/os/errors.h"
#include "sim/pty.h"

namespace calcport::config {
namespace {

using Args = std::vector<std::string>;

// A function that returns a value cannot use ASSERT, so a rejected line is recorded as a failure
// and the default options are returned, instead of reading an empty parsed.line.
PortOptions Ports(const Args& args) {
  const cli::ParsedCommandLine parsed = cli::ParseCommandLine(args);
  EXPECT_TRUE(parsed.line) << parsed.text;
  return parsed.line ? parsed.line->ports : PortOptions{};
}

TEST(PortOptions, AreTakenInFrontOfACommandOrBehindIt) {
  const Args front = {"--com2", "/dev/ttyUSB0", "--lpt=wire:/tmp/c", "--com4", "io",
                      "--sim-dir", "mem", "receive"};
  const Args behind = {"receive", "--com2", "/dev/ttyUSB0", "--lpt=wire:/tmp/c", "--com4", "io",
                       "--sim-dir", "mem"};
  // Drops the final "receive", leaving port options with no command at all, which must parse to
  // the same ports.
  const Args fullScreen(front.begin(), front.end() - 1);
  for (const Args& args : {front, behind, fullScreen}) {
    const PortOptions options = Ports(args);
    // The array counts from zero, so --com2 lands in com[1]; com[0] and com[2] are not named and
    // keep their default devices.
    EXPECT_THAT(options.com, ::testing::ElementsAre("/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyS2", "io"))
        << args[0];
    EXPECT_EQ(options.lpt, "wire:/tmp/c");
    EXPECT_EQ(options.simDir, "mem");
  }

  // A port named on its own keeps its device wherever --virtual stands.
  for (const Args& args : {Args{"--virtual", "ti92", "--com1", "sim:ti82"},
                           Args{"--com1", "sim:ti82", "--virtual", "ti92"}}) {
    const PortOptions options = Ports(args);
    EXPECT_THAT(options.com, ::testing::ElementsAre("sim:ti82", "sim:ti92", "sim:ti92", "sim:ti92"));
    EXPECT_EQ(options.lpt, "sim:ti92");
  }
}

TEST(PortOptions, MissingAndUnknownValuesAreExplained) {
  struct Case {
    Args args;
    const char* message;
  };
  // An empty value after the equals sign counts as a missing one, as "--com2=" shows. The last row
  // puts the bad option behind a command and its file, and gives only the start of the message,
  // which is enough for the substring match.
  const Case cases[] = {
      {{"--com1"}, "--com1: 1 required DEV missing"},
      {{"--virtual"}, "--virtual: 1 required MODEL missing"},
      {{"--virtual", "ti95"}, "--virtual: unknown calculator model 'ti95' (ti82, ti83, ti83p, ti84p, ti85, ti86, ti89, ti89t, ti92, ti92p, v200)"},
      {{"--lpt", "sim:casio"}, "--lpt: unknown calculator model 'casio' (ti82, ti83, ti83p, ti84p, ti85, ti86, ti89, ti89t, ti92, ti92p, v200)"},
      {{"--com3", "wire:"}, "--com3: 'wire:' needs the path of a cable file"},
      {{"--com2="}, "--com2: 1 required DEV missing"},
      {{"--sim-dir"}, "--sim-dir: 1 required DIR missing"},
      {{"send", "a.85g", "--com4", "sim:ti95"}, "--com4: unknown calculator model 'ti95'"},
  };
  for (const Case& c : cases) {
    const cli::ParsedCommandLine parsed = cli::ParseCommandLine(c.args);
    EXPECT_FALSE(parsed.line) << c.args[0];
    EXPECT_EQ(parsed.status, 2) << c.args[0];
    EXPECT_THAT(parsed.text, ::testing::HasSubstr(std::string("calcport: ") + c.message)) << c.args[0];
  }
  const cli::ParsedCommandLine help = cli::ParseCommandLine({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.text, ::testing::HasSubstr("--virtual MODEL"));
  EXPECT_THAT(help.text, ::testing::HasSubstr("--sim-dir DIR"));
}

TEST(PortOptions, DevicesAreOpenedOnlyWhenATransferTouchesThem) {
  testing::TempPath missing("ttyS9");
  PortOptions options;
  options.com[0] = missing.str();
  // A second missing path, so that the serial and the parallel port each fail on a device of their
  // own.
  options.lpt = missing.str() + "-lp";
  auto io = MakePortIo(options);  // nothing opened yet
  EXPECT_EQ(io->In(0x80), 0xFF);  // no port there
  try {
    // 0x3FC is a COM1 register, so this first access is what opens com[0], and the error must
    // carry that path. The read of 0x379 below does the same for the parallel port.
    io->Out(0x3FC, 3);
    FAIL() << "opened a missing device";
  } catch (const os::DeviceError& error) {
    EXPECT_EQ(error.Path(), missing.str());
  }
  EXPECT_THROW(io->In(0x379), os::DeviceError);
}

TEST(PortOptions, OneSerialDeviceNamedForTwoPortsIsOneDeviceBehindBoth) {
  sim::PseudoTerminal pty;
  auto io = MakePortIo(Ports({"--com1", pty.SlavePath(), "--com3", pty.SlavePath()}));
  io->Out(0x3FC, 3);     // COM1 opens the device, and holds its lock
  io->Out(0x3E8, 0x5A);  // COM3 sends through it, and is no other program
  pollfd ready{pty.MasterFd(), POLLIN, 0};
  // Waits at most five seconds for the byte and stops the test if none arrives, since the read
  // that follows would otherwise block.
  ASSERT_EQ(::poll(&ready, 1, 5000), 1);
  uint8_t got = 0;
  ASSERT_EQ(::read(pty.MasterFd(), &got, 1), 1);
  EXPECT_EQ(got, 0x5A);
}

// One TI-85 variable Z sent over a Graph Link on COM3.
void SendZ(ports::PortIo& io) {
  testing::PcEnd pc;
  link::Link link(io, pc.host);
  link.PortType = 8;  // Graph Link on COM3
  link::SetupPort(link);
  // The length 05 00 covers the bytes 01 00 00 01 5A, and their sum, 0x5C, follows as the checksum
  // 5C 00, low byte first. Changing the name or another of these bytes means changing the checksum
  // too.
  const uint8_t header[] = {0x85, 0x06, 0x05, 0x00, 0x01, 0x00, 0x00, 0x01, 'Z', 0x5C, 0x00};
  link::SendBlock(link, header);
  uint8_t mid, cmd;
  uint16_t length = 0xFFFF;
  link::ReceiveHeader(link, mid, cmd, length);
  // Two replies answer the header block. The second overwrites the first, so the check for 0x09 is
  // about the second only.
  link::ReceiveHeader(link, mid, cmd, length);
  EXPECT_EQ(cmd, 0x09);
  // Two packets in one block: the four bytes 85 56 00 00 answer the 0x09, then comes a packet with
  // the single data byte 07 and its checksum 07 00.
  const uint8_t data[] = {0x85, 0x56, 0, 0, 0x85, 0x15, 0x01, 0x00, 0x07, 0x07, 0x00};
  link::SendBlock(link, data);
  link::ReceiveHeader(link, mid, cmd, length);
  link::SendHeader(link, 0x85, 0x92, 0);
  link::ReceiveHeader(link, mid, cmd, length);
  EXPECT_FALSE(link.AbortFlag);
}

TEST(PortOptions, TheVirtualCalculatorTakesATransferOnAnyPortAndKeepsItInItsFolder) {
  testing::TempPath folder("memory");
  const PortOptions options = Ports({"--virtual", "ti85", "--sim-dir", folder.str()});
  auto io = MakePortIo(options);
  // The folder has to exist as soon as the bus is built, before anything is sent.
  ASSERT_TRUE(std::filesystem::is_directory(folder.str()));
  SendZ(*io);
  // The file may appear a little after the last reply, so its existence is polled for and not
  // checked once.
  EXPECT_TRUE(testing::Eventually([&] { return std::filesystem::exists(folder.Dir() / "memory" / "Z.00.var"); }));
}

TEST(PortOptions, AMemoryFolderNamedRelativelyStaysWhereItWasNamedWhenTheDirectoryChanges) {
  testing::TempPath folder("memory");
  // The current directory belongs to the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Dir());
  auto io = MakePortIo(Ports({"--virtual", "ti85", "--sim-dir", "memory"}));
  std::filesystem::create_directory("elsewhere");
  std::filesystem::current_path("elsewhere");  // as the Option menu does
  SendZ(*io);
  EXPECT_TRUE(testing::Eventually([&] { return std::filesystem::exists(folder.Dir() / "memory" / "Z.00.var"); }));
  // From here the relative name means elsewhere/memory, which would exist if the folder were
  // looked up again after the change of directory.
  EXPECT_FALSE(std::filesystem::exists("memory"));
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace calcport::config
