// Two-wire transfers with a calculator that looks at its lines only every 20 us and sees a
// release only if it lasts until it looks: the program keeps both lines released at each
// turnaround for its settle time, so that nothing hangs, also with every core kept busy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "cli/cli_rig.h"
#include "send/calc_files.h"
#include "sim/memory_folder.h"
#include "sim/model.h"

namespace calcport::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

// The variable files of a receive, without the work file that a TI-85 group receive leaves.
std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename() != "File.tmp") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// Whether a process of this one may run at real-time priority (root, CAP_SYS_NICE or an
// RLIMIT_RTPRIO): asked in a child, so that this process keeps its own scheduling.
bool RealTimeAllowed() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const sched_param priority{.sched_priority = 1};
    ::_exit(::sched_setscheduler(0, SCHED_FIFO, &priority) == 0 ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A spinning process on every core, no core ever idle. Of normal priority, they compete with
// calcport for every core as any other program of a busy PC does, while calcsim runs at
// real-time priority, as a calculator has a processor of its own. Where real-time priority is
// refused, the spinners are scheduled as idle work instead, so that calcsim, which cannot be
// raised then, still runs as soon as it wakes (spinners of normal priority would keep a process
// that wakes from a sleep of microseconds off the processor for milliseconds, and a calculator
// plays no part in that).
class BusyCores {
 public:
  explicit BusyCores(bool idleSpinners) {
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        if (idleSpinners) {
          const sched_param lowest{};
          ::sched_setscheduler(0, SCHED_IDLE, &lowest);
        }
        static volatile int spin = 0;
        for (;;) (void)spin;
      }
      if (pid > 0) spinners_.push_back(pid);
    }
  }
  ~BusyCores() {
    for (const pid_t pid : spinners_) ::kill(pid, SIGKILL);
    for (const pid_t pid : spinners_) ::waitpid(pid, nullptr, 0);
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

 private:
  std::vector<pid_t> spinners_;
};

// One model's transfers with calcsim looking every 20 us: its memory received one file a
// variable and as a group, then both sent back to fresh calculators, whose memories must be the
// first one's, every byte. calcport's --timeout ends any transfer that hangs.
void RoundTrips(const std::string& model, bool realtime) {
  const fs::path root = fs::current_path() / model;
  fs::create_directories(root);
  const std::string cable = (root / "cable").string();
  std::vector<std::string> calcsimPace = {model, "--wire", cable, "--look-every", "20",
                                          "--timeout", "5000"};
  if (realtime) calcsimPace.push_back("--realtime");
  const std::vector<sim::Variable> memory = sim::SampleVariables(*sim::ParseModel(model));
  auto transfer = [&](const std::string& tag, std::vector<std::string> calcsimArgs,
                      std::vector<std::string> calcportArgs) {
    calcsimArgs.insert(calcsimArgs.begin(), calcsimPace.begin(), calcsimPace.end());
    calcportArgs.insert(calcportArgs.end(), {"--com1", "wire:" + cable, "--port-type", "1",
                                             "--timeout", "3", "-q"});
    Child calcsim(CALCSIM_BINARY, calcsimArgs, root, tag + "-calcsim");
    Child calcport(CALCPORT_BINARY, calcportArgs, root, tag + "-calcport");
    const int calcportStatus = calcport.Wait();
    const int calcsimStatus = calcsim.Wait();
    EXPECT_EQ(calcportStatus, 0) << model << " " << tag << ": " << calcport.Err() << calcsim.Out();
    EXPECT_EQ(calcsimStatus, 0) << model << " " << tag << ": " << calcsim.Out();
  };
  for (const char* kind : {"single", "group"}) {
    const fs::path got = root / (std::string("got-") + kind);
    const fs::path back = root / (std::string("back-") + kind);
    fs::create_directories(got);
    fs::create_directories(back);
    const bool group = std::string(kind) == "group";
    std::vector<std::string> receive = {"receive", "--dir", got.string()};
    if (group) receive.insert(receive.end(), {"--group", "G"});
    transfer(std::string("receive-") + kind, {"--send", "--transfers", "1"}, receive);

    const std::vector<std::string> files = FilesIn(got);
    EXPECT_EQ(files.size(), group ? 1 : memory.size()) << model << " " << kind;
    if (files.empty()) continue;
    std::vector<std::string> send = {"send"};
    send.insert(send.end(), files.begin(), files.end());
    transfer(std::string("send-") + kind,
             {"--dir", back.string(), "--transfers", std::to_string(files.size())}, send);
    EXPECT_THAT(sim::LoadMemoryFolder(back), UnorderedElementsAreArray(memory)) << model << " " << kind;
  }
}

void EveryModelBothWays(bool realtime = false) {
  std::vector<std::jthread> models;
  for (const char* model : {"ti82", "ti85", "ti92"})
    models.emplace_back([model, realtime] { RoundTrips(model, realtime); });
}

TEST(SlowCalculator, EveryModelSendsAndReceivesSingleAndGroup) {
  ScratchDirectory scratch;
  EveryModelBothWays();
}

TEST(SlowCalculatorOnBusyCores, EveryModelSendsAndReceivesSingleAndGroup) {
  ScratchDirectory scratch;
  const bool realtime = RealTimeAllowed();
  if (!realtime)
    std::printf("real-time priority refused here: calcsim runs at normal priority, the spinners "
                "at idle priority\n");
  BusyCores busy(!realtime);
  EveryModelBothWays(realtime);
}

// The built-in calculator paced the same way, in this process: a group goes with the settle
// time, and without it the transfer hangs at a turnaround until --timeout ends it.
TEST(SlowCalculator, TheBuiltInOneNeedsTheSettleTime) {
  ScratchDirectory scratch;
  const std::vector<sim::Variable> group = {Var("A", 0x00, Hex("00 00 FC 10 00 00 00 00 00 00")),
                                            Var("B", 0x00, Hex("00 00 FC 20 00 00 00 00 00 00")),
                                            Var("PROG1", 0x12, Hex("04 00 D6 00 41 3F"))};
  WriteAll("G.85G", Ti85File(group));
  struct Case {
    const char* settle;
    int status;
  };
  std::vector<Case> cases = {{"100", 0}};
#if !defined(__SANITIZE_ADDRESS__)
  // Without the settle time the hang is a race between the two ends, which the sanitizer's
  // slower program loses too seldom to be asked for.
  cases.push_back({"0", 1});
#endif
  for (const Case& c : cases) {
    const fs::path memory = fs::path("memory") / c.settle;
    fs::create_directories(memory);
    const Outcome run = Calcport({"send", "--virtual", "ti85,look-every=20", "--sim-dir", memory.string(),
                                  "--settle", c.settle, "--timeout", "1", "-q", "G.85G"});
    EXPECT_EQ(run.status, c.status) << c.settle << ": " << run.err;
    if (c.status == 0) {
      EXPECT_THAT(sim::LoadMemoryFolder(memory), UnorderedElementsAreArray(group));
    } else {
      EXPECT_THAT(run.err, HasSubstr("no answer from the calculator for 1 s"));
    }
  }
}

}  // namespace
}  // namespace calcport::testing
