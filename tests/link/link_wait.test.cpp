// The link's waits sleep while the calculator says nothing, and a key still ends them at once:
// on the two-wire cable file and on a Graph Link over a pseudo-terminal.
#include "link/link_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "link/link_rig.h"
#include "link/transport.h"
#include "platform/ports/port_wire.h"
#include "platform/ports/serial_device.h"
#include "sim/pty.h"

namespace calcport::link {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

enum class Silent { CableFile, PseudoTerminal };

struct SilentCase {
  Silent kind;
  const char* name;
};

class SilentCalculator : public ::testing::TestWithParam<SilentCase> {};

TEST_P(SilentCalculator, IsWaitedForAsleepAndAKeyStillEndsTheWait) {
  testing::TempPath path("cable");
  testing::PcEnd pc;
  std::unique_ptr<sim::PseudoTerminal> pty;
  switch (GetParam().kind) {
    case Silent::CableFile:
      pc.bus.AttachCom(0, std::make_unique<ports::CableSerialPort>(ports::OpenCableFileOnUse(path.str())));
      pc.link.PortType = 1;
      break;
    case Silent::PseudoTerminal:
      pty = std::make_unique<sim::PseudoTerminal>();
      pc.bus.AttachCom(0, std::make_unique<ports::SerialDevice>(pty->SlavePath()));
      pc.link.PortType = 6;
      break;
  }
  SetupPort(pc.link);

  Clock::time_point pressed;
  std::jthread user([&] {
    std::this_thread::sleep_for(1s);
    pressed = Clock::now();
    pc.PressKey();
  });
  const double cpuBefore = ProcessCpuSeconds();
  ReceiveByte(pc.link);
  const Clock::time_point ended = Clock::now();
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  user.join();

  EXPECT_TRUE(pc.link.AbortFlag);
  EXPECT_TRUE(pc.console.KeyPressed());
  // A second of looking back to back would be a second of CPU; asleep it is a few hundredths.
  EXPECT_LT(cpu, 0.25) << GetParam().name;
  EXPECT_LT(ended - pressed, 200ms) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Waits, SilentCalculator,
    ::testing::Values(SilentCase{Silent::CableFile, "CableFile"},
                      SilentCase{Silent::PseudoTerminal, "PseudoTerminal"}),
    [](const ::testing::TestParamInfo<SilentCase>& c) { return std::string(c.param.name); });

// A console whose keys arrive on a pipe, as a terminal's arrive on its input descriptor.
class PipeConsole {
 public:
  PipeConsole() { EXPECT_EQ(::pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0); }
  ~PipeConsole() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  bool KeyPressed() {
    ++asked;
    pollfd p{fds_[0], POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && !holdsBack;
  }
  void Delay(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  int InputFd() const { return fds_[0]; }
  void Press() { EXPECT_EQ(::write(fds_[1], "k", 1), 1); }

  int asked = 0;
  // What came on the descriptor is no key (yet), as a terminal holds back half a sequence.
  std::atomic<bool> holdsBack = false;

 private:
  int fds_[2] = {-1, -1};
};

// The program's end of a Graph Link on a pseudo-terminal nobody writes to, its keys on a pipe.
struct PipeRig {
  sim::PseudoTerminal pty;
  PipeConsole console;
  ConsoleLinkHost<PipeConsole> host{console};
  ports::IoBus bus;
  Link link{bus, host};
  PipeRig() {
    bus.AttachCom(0, std::make_unique<ports::SerialDevice>(pty.SlavePath()));
    link.PortType = 6;
    SetupPort(link);
    console.asked = 0;
  }
};

TEST(LinkWait, AKeyOnTheTerminalsDescriptorWakesASleepingWaitAtOnce) {
  PipeRig rig;
  PipeConsole& console = rig.console;
  Link& link = rig.link;

  Clock::time_point pressed;
  std::jthread user([&] {
    std::this_thread::sleep_for(500ms);
    pressed = Clock::now();
    console.Press();
  });
  ReceiveByte(link);
  const Clock::time_point ended = Clock::now();
  user.join();

  EXPECT_TRUE(link.AbortFlag);
  EXPECT_LT(ended - pressed, 100ms);
  // Asleep on both descriptors, the wait asks for the key now and then, not every millisecond.
  EXPECT_LT(console.asked, 100);
}

TEST(LinkWait, InputThatIsNoKeyDoesNotKeepTheWaitAwake) {
  PipeRig rig;
  rig.console.holdsBack = true;
  rig.console.Press();
  std::jthread user([&] {
    std::this_thread::sleep_for(1s);
    rig.console.holdsBack = false;
  });
  const double cpuBefore = ProcessCpuSeconds();
  ReceiveByte(rig.link);
  const double cpu = ProcessCpuSeconds() - cpuBefore;
  user.join();
  EXPECT_TRUE(rig.link.AbortFlag);
  EXPECT_LT(cpu, 0.25);
}

}  // namespace
}  // namespace calcport::link
