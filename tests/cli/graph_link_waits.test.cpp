// The command line's waits on a Graph Link over a pseudo-terminal, where they sleep on the
// device: the time-out counts from the calculator's last sign of life (a block that moves
// included), and a stop signal still ends a wait.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "cli/cli_rig.h"
#include "send/calc_files.h"
#include "sim/byte_end.h"
#include "sim/calculator.h"
#include "sim/pty.h"

namespace calcport::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::vector<sim::Variable> LargeVariables(int count) {
  std::vector<sim::Variable> variables;
  for (int v = 0; v < count; ++v) {
    Bytes contents(10000);
    for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<uint8_t>(i * 7 + v);
    variables.push_back(Var("L" + std::to_string(v + 1), 0x04, contents));
  }
  return variables;
}

// A TI-85 on the master side of a pseudo-terminal, run in a thread; it sends its memory once,
// as soon as it is idle, when `sends` is set.
struct CalculatorOnPseudoTerminal {
  CalculatorOnPseudoTerminal(sim::Behaviour behaviour, std::vector<sim::Variable> memory, bool sends)
      : calc(sim::Model::Ti85, end, behaviour), sendOnce(sends) {
    calc.SetMemory(std::move(memory));
    thread = std::jthread([this](std::stop_token stop) {
      calc.Run(stop, [this] { return sendOnce.exchange(false); });
    });
  }
  std::string Device() const { return pty.SlavePath(); }

  sim::PseudoTerminal pty;
  sim::FdByteEnd end{pty.MasterFd()};
  sim::Calculator calc;
  std::atomic<bool> sendOnce;
  std::jthread thread;
};

struct GraphLinkWaits : ::testing::Test {
  ScratchDirectory scratch;
};

// Each pause of the calculator is well inside the time-out, the whole transfer well beyond it:
// a send whose calculator thinks before every clear-to-send, and a receive of variables that
// come a byte at a time at a calculator's pace, all in block reads.
TEST_F(GraphLinkWaits, ATransferThatGoesOnOutlastsItsTimeout) {
  const std::vector<sim::Variable> large = LargeVariables(3);
  WriteAll("L.85G", Ti85File(large));
  struct Case {
    const char* command;
    sim::Behaviour behaviour;
  };
  sim::Behaviour thinks;
  thinks.ctsPause = std::chrono::milliseconds(200);
  sim::Behaviour slow;  // 10000 bytes at 60 us each at least
  slow.bytePause = std::chrono::microseconds(60);
  for (const Case& c : {Case{"send", thinks}, Case{"receive", slow}}) {
    const bool receive = std::string(c.command) == "receive";
    const fs::path into = scratch.Path() / c.command;
    fs::create_directories(into);
    const std::vector<sim::Variable> sent = receive ? std::vector{large[0]} : large;
    CalculatorOnPseudoTerminal calculator(c.behaviour, receive ? sent : std::vector<sim::Variable>{},
                                          receive);
    std::vector<std::string> args = {c.command, "--com1", calculator.Device(), "--port-type", "6",
                                     "--timeout", "0.5"};
    if (receive) args.insert(args.end(), {"--dir", into.string(), "--group", "L"});
    else args.push_back("L.85G");
    const auto start = std::chrono::steady_clock::now();
    const Outcome run = Calcport(args);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 0) << c.command << ": " << run.err;
    EXPECT_GT(took, std::chrono::milliseconds(500)) << c.command << ": too short to show anything";
    if (receive) EXPECT_EQ(ReadAll((into / "L.85G").string()), Ti85File(sent));
    else EXPECT_EQ(calculator.calc.Received(), sent);
  }
}

TEST_F(GraphLinkWaits, AStopSignalEndsAWaitOnTheDevice) {
  for (const int signal : {SIGINT, SIGTERM}) {
    sim::PseudoTerminal pty;
    Child calcport(CALCPORT_BINARY, {"receive", "--com1", pty.SlavePath(), "--port-type", "6",
                                     "--dir", scratch.Path().string()},
                   scratch.Path(), "calcport");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well into the wait
    calcport.Signal(signal);
    EXPECT_EQ(calcport.Wait(), 128 + signal) << signal;
    EXPECT_THAT(calcport.Err(), HasSubstr("calcport: receive: interrupted")) << signal;
  }
}

}  // namespace
}  // namespace calcport::testing
