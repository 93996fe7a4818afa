// The command line on a serial port that fails or that another program holds: a Graph Link on a
// pseudo-terminal whose calculator side (the master, held here) goes away in the middle of a
// transfer, and two Calcport processes on one pseudo-terminal.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "cli/cli_rig.h"
#include "send/calc_files.h"
#include "sim/pty.h"

namespace calcport::testing {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

// Whether some process holds the advisory lock of the file at `path`, as /proc/locks lists it
// ("1: FLOCK  ADVISORY  WRITE 4242 00:18:3 0 EOF"). Looking takes no lock, so that it never
// stands in the way of the program it waits for.
bool Locked(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  char file[64];
  std::snprintf(file, sizeof file, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  std::string id, kind, mode, access, pid, where;
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    fields >> id >> kind >> mode >> access >> pid >> where;
    if (kind == "FLOCK" && where == file) return true;
  }
  return false;
}

bool Eventually(const std::function<bool()>& done) {
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Reads `count` bytes that the program sends to the calculator's side.
Bytes ReadFromProgram(int master, size_t count) {
  Bytes got;
  Eventually([&] {
    pollfd p{master, POLLIN, 0};
    uint8_t chunk[64];
    if (::poll(&p, 1, 5) > 0) {
      const ssize_t n = ::read(master, chunk, std::min(sizeof chunk, count - got.size()));
      if (n > 0) got.insert(got.end(), chunk, chunk + n);
    }
    return got.size() >= count;
  });
  return got;
}

const sim::Variable kReal = Var("A", 0x00, Hex("00 00 FC 10 00 00 00 00 00 00"));

struct PortFailures : ::testing::Test {
  ScratchDirectory scratch;
  std::unique_ptr<sim::PseudoTerminal> calculator = std::make_unique<sim::PseudoTerminal>();

  PortFailures() { WriteAll("A.85N", Ti85File({kReal})); }

  std::string Device() const { return calculator->SlavePath(); }
  Child Start(std::vector<std::string> args, const std::string& tag) {
    args.insert(args.end(), {"--com1", Device(), "--port-type", "6"});
    return Child(CALCPORT_BINARY, args, scratch.Path(), tag);
  }
};

TEST_F(PortFailures, ACalculatorSideThatGoesAwayEndsTheTransferWithTheDeviceAndTheReason) {
  struct Case {
    std::vector<std::string> args;
    // What the calculator does before it goes: the transfer has begun when it returns.
    std::function<void(PortFailures&)> begin;
  };
  const Case cases[] = {
      {{"send", "A.85N"},
       [](PortFailures& t) {
         // The start of the variable header: the program now sends, and then waits for the answer.
         EXPECT_EQ(ReadFromProgram(t.calculator->MasterFd(), 2), Hex("85 06"));
       }},
      {{"receive"},
       [](PortFailures& t) {
         ASSERT_TRUE(Eventually([&] { return Locked(t.Device()); }));
         const Bytes half = Hex("85 06");  // half a variable header
         EXPECT_EQ(::write(t.calculator->MasterFd(), half.data(), half.size()), 2);
       }},
  };
  for (const Case& c : cases) {
    calculator = std::make_unique<sim::PseudoTerminal>();
    const std::string device = Device();
    Child program = Start(c.args, c.args[0]);
    c.begin(*this);
    calculator.reset();  // unplugged
    EXPECT_EQ(program.Wait(), 1) << c.args[0] << ": " << program.Err();
    // The reason is the hang-up, or EIO from whichever call met it first.
    EXPECT_THAT(program.Err(), HasSubstr("calcport: " + device + ": ")) << c.args[0];
    EXPECT_THAT(program.Err(), AnyOf(HasSubstr("hung up"), HasSubstr(std::strerror(EIO)))) << c.args[0];
    EXPECT_THAT(program.Err(), HasSubstr("(Check that the cable and the serial adapter are plugged in.)"))
        << c.args[0];
  }
}

TEST_F(PortFailures, ASecondProgramOnThePortIsToldItIsInUseAndTheLockGoesWithTheFirst) {
  const std::string device = Device();
  Child first = Start({"receive"}, "first");
  ASSERT_TRUE(Eventually([&] { return Locked(device); }));

  Child second = Start({"send", "A.85N"}, "second");
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_EQ(second.Err(), "calcport: " + device + " is in use by another program\n0 variables sent\n");

  first.Signal(SIGKILL);
  EXPECT_EQ(first.Wait(), 128 + SIGKILL);
  EXPECT_FALSE(Locked(device));
  // The port is free for the next program: its transfer begins.
  Child third = Start({"send", "A.85N"}, "third");
  EXPECT_EQ(ReadFromProgram(calculator->MasterFd(), 2), Hex("85 06"));
  third.Signal(SIGKILL);
}

}  // namespace
}  // namespace calcport::testing
