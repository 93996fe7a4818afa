// The link's costs: a wait for a silent calculator on the two-wire cable file and on a Graph
// Link over a pseudo-terminal (CPU per second of waiting); a 32 KiB block sent and received over
// the Graph Link on a pseudo-terminal pair, beside a plain write and read of the same bytes over
// the same kind of pair (CPU and system calls of the program's side per KiB); and a 32 KiB block
// over the two-wire cable file to the calculator's end after its byte (throughput, CPU per KiB).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/link.h"
#include "link/transport.h"
#include "platform/ports/io_bus.h"
#include "platform/ports/port_wire.h"
#include "platform/ports/serial_device.h"
#include "platform/ports/wire_cable.h"
#include "platform/terminal/console.h"
#include "platform/terminal/headless_terminal.h"
#include "sim/pty.h"
#include "sim/two_wire_end.h"
#include "syscall_count.h"

namespace {

using namespace calcport;
constexpr size_t kBlock = 32 * 1024;
constexpr double kKiB = kBlock / 1024.0;

double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double ThreadCpu() { return CpuSeconds(CLOCK_THREAD_CPUTIME_ID); }
double ProcessCpu() { return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }

std::vector<uint8_t> Pattern() {
  std::vector<uint8_t> block(kBlock);
  for (size_t i = 0; i < kBlock; ++i) block[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  return block;
}

// A temporary directory (under TMPDIR) with the cable file in it, removed afterwards.
class CableFile {
 public:
  CableFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "calcport-bench-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    path_ = dir_ + "/cable";
  }
  ~CableFile() {
    ::unlink(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

// The program's end: the headless console as the link host and a port on COM1.
struct Program {
  terminal::HeadlessTerminal terminal;
  terminal::Console console{terminal};
  ports::IoBus bus;
  link::ConsoleLinkHost<terminal::Console> host{console};
  link::Link link{bus, host};

  Program(std::unique_ptr<ports::RegisterDevice> com1, uint8_t portType) {
    bus.AttachCom(0, std::move(com1));
    link.PortType = portType;
    link::SetupPort(link);
  }
};

// The far end of a pseudo-terminal, reading or writing plainly (a poll and a read or write of
// all it can), so that the figures are the program's and not a simulator's.
void DrainMaster(int fd, size_t bytes) {
  std::vector<uint8_t> buffer(65536);
  size_t got = 0;
  while (got < bytes) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) {
      got += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 1000);
  }
}

void FillMaster(int fd, const std::vector<uint8_t>& block) {
  size_t sent = 0;
  while (sent < block.size()) {
    const ssize_t n = ::write(fd, block.data() + sent, block.size() - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, 1000);
  }
}

// The program's side of one benchmark iteration: its CPU seconds and system calls.
struct Cost {
  double cpu = 0;
  uint64_t syscalls = 0;
  template <typename Work>
  void Add(Work work) {
    const double cpuBefore = ThreadCpu();
    const uint64_t callsBefore = bench::ThreadSyscalls();
    work();
    cpu += ThreadCpu() - cpuBefore;
    syscalls += bench::ThreadSyscalls() - callsBefore;
  }
  void Report(benchmark::State& state) const {
    const double kib = static_cast<double>(state.iterations()) * kKiB;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
    state.counters["cpu_ms_per_KiB"] = cpu * 1e3 / kib;
    state.counters["syscalls_per_KiB"] = static_cast<double>(syscalls) / kib;
  }
};

// ---- Waiting for a calculator that says nothing, until a key ends the wait ----

// A console whose keys arrive on a pipe, as a terminal's arrive on its input descriptor: the
// program's waits sleep on it as they do on the terminal.
class PipeConsole {
 public:
  PipeConsole() {
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
  }
  ~PipeConsole() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  bool KeyPressed() {
    pollfd p{fds_[0], POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }
  void Delay(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  int InputFd() const { return fds_[0]; }
  void Press() { [[maybe_unused]] const ssize_t n = ::write(fds_[1], "q", 1); }
  void Take() {
    char key;
    [[maybe_unused]] const ssize_t n = ::read(fds_[0], &key, 1);
  }

 private:
  int fds_[2];
};

// The wait lasts `silence`; besides its whole CPU share, the share from `quiet` on, once a
// two-wire wait has given up looking for a calculator in the middle of a packet.
void SilentWait(benchmark::State& state, std::unique_ptr<ports::RegisterDevice> com1, uint8_t portType,
                std::chrono::milliseconds silence = std::chrono::seconds(1),
                std::chrono::milliseconds quiet = std::chrono::seconds(0)) {
  PipeConsole console;
  link::ConsoleLinkHost<PipeConsole> host(console);
  ports::IoBus bus;
  bus.AttachCom(0, std::move(com1));
  link::Link link(bus, host);
  link.PortType = portType;
  link::SetupPort(link);
  double cpu = 0;
  double wall = 0;
  double quietCpu = 0;
  double quietWall = 0;
  for (auto _ : state) {
    const double cpuBefore = ProcessCpu();
    const auto start = std::chrono::steady_clock::now();
    double cpuQuiet = 0;
    std::chrono::steady_clock::time_point quietStart;
    std::jthread presser([&] {
      std::this_thread::sleep_for(quiet);
      cpuQuiet = ProcessCpu();
      quietStart = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(silence - quiet);
      console.Press();
    });
    link::ReceiveByte(link);
    presser.join();
    const double cpuAfter = ProcessCpu();
    const auto end = std::chrono::steady_clock::now();
    cpu += cpuAfter - cpuBefore;
    wall += std::chrono::duration<double>(end - start).count();
    quietCpu += cpuAfter - cpuQuiet;
    quietWall += std::chrono::duration<double>(end - quietStart).count();
    if (!link.AbortFlag) state.SkipWithError("the wait ended without the key");
    console.Take();
    link.AbortFlag = false;
  }
  state.counters["cpu_share_of_a_core"] = cpu / wall;
  if (quiet.count() > 0) state.counters["cpu_share_once_quiet"] = quietCpu / quietWall;
}

void BM_SilentWaitCableFile(benchmark::State& state) {
  CableFile file;
  // Five seconds: the first with the short sleeps of a wait inside a packet, then the long ones.
  SilentWait(state, std::make_unique<ports::CableSerialPort>(ports::OpenCableFileOnUse(file.Path())), 1,
             std::chrono::seconds(5), std::chrono::milliseconds(1500));
}
BENCHMARK(BM_SilentWaitCableFile)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SilentWaitPseudoTerminal(benchmark::State& state) {
  sim::PseudoTerminal pty;
  SilentWait(state, std::make_unique<ports::SerialDevice>(pty.SlavePath()), 6);
}
BENCHMARK(BM_SilentWaitPseudoTerminal)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// What sleeping a millisecond at a time (and 20 at a time) costs on this machine by itself (a
// wake costs a few microseconds on a PC, tens in some virtual machines): the floor of a wait that
// has nothing to sleep on but a timer, inside a packet and on a quiet two-wire line.
void BM_SleepingMillisecondsAtATime(benchmark::State& state) {
  const long ms = state.range(0);
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const double cpuBefore = ProcessCpu();
    const auto start = std::chrono::steady_clock::now();
    const timespec sleep{0, ms * 1'000'000};
    for (long i = 0; i < 1000 / ms; ++i) ::clock_nanosleep(CLOCK_MONOTONIC, 0, &sleep, nullptr);
    cpu += ProcessCpu() - cpuBefore;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["cpu_share_of_a_core"] = cpu / wall;
}
BENCHMARK(BM_SleepingMillisecondsAtATime)->Arg(1)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- 32 KiB over the Graph Link on a pseudo-terminal, and plainly over the same pair ----

void BM_GraphLinkSend(benchmark::State& state) {
  sim::PseudoTerminal pty;
  Program program(std::make_unique<ports::SerialDevice>(pty.SlavePath()), 6);
  const std::vector<uint8_t> block = Pattern();
  Cost cost;
  for (auto _ : state) {
    std::jthread far([&] { DrainMaster(pty.MasterFd(), kBlock); });
    cost.Add([&] { link::SendBlock(program.link, static_cast<uint16_t>(block.size()), block); });
    far.join();
    if (program.link.AbortFlag) state.SkipWithError("transfer aborted");
  }
  cost.Report(state);
}
BENCHMARK(BM_GraphLinkSend)->MinTime(1.0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GraphLinkReceive(benchmark::State& state) {
  sim::PseudoTerminal pty;
  Program program(std::make_unique<ports::SerialDevice>(pty.SlavePath()), 6);
  const std::vector<uint8_t> block = Pattern();
  std::vector<uint8_t> received(kBlock);
  Cost cost;
  for (auto _ : state) {
    std::jthread far([&] { FillMaster(pty.MasterFd(), block); });
    cost.Add([&] { link::ReceiveBlock(program.link, static_cast<uint16_t>(kBlock), 0, received); });
    far.join();
    if (program.link.AbortFlag || received != block) state.SkipWithError("transfer failed");
  }
  cost.Report(state);
}
BENCHMARK(BM_GraphLinkReceive)->MinTime(1.0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The slave side opened as the program opens it (raw, non-blocking), written and read plainly.
int OpenSlave(const sim::PseudoTerminal& pty) {
  return ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

void BM_PlainPseudoTerminalWrite(benchmark::State& state) {
  sim::PseudoTerminal pty;
  const int slave = OpenSlave(pty);
  const std::vector<uint8_t> block = Pattern();
  Cost cost;
  for (auto _ : state) {
    std::jthread far([&] { DrainMaster(pty.MasterFd(), kBlock); });
    cost.Add([&] { FillMaster(slave, block); });
    far.join();
  }
  ::close(slave);
  cost.Report(state);
}
BENCHMARK(BM_PlainPseudoTerminalWrite)->MinTime(1.0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainPseudoTerminalRead(benchmark::State& state) {
  sim::PseudoTerminal pty;
  const int slave = OpenSlave(pty);
  const std::vector<uint8_t> block = Pattern();
  Cost cost;
  for (auto _ : state) {
    std::jthread far([&] { FillMaster(pty.MasterFd(), block); });
    cost.Add([&] { DrainMaster(slave, kBlock); });
    far.join();
  }
  ::close(slave);
  cost.Report(state);
}
BENCHMARK(BM_PlainPseudoTerminalRead)->MinTime(1.0)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- 32 KiB over the two-wire cable file to the calculator's end ----

void BM_TwoWireCableFile(benchmark::State& state) {
  CableFile file;
  auto cable = ports::WireCableFile::Open(file.Path());
  sim::TwoWireEnd calc(*cable);
  Program program(std::make_unique<ports::CableSerialPort>(ports::OpenCableFileOnUse(file.Path())), 1);
  const std::vector<uint8_t> block = Pattern();
  Cost cost;
  for (auto _ : state) {
    // The calculator's byte first, so that the block starts with a turnaround, as a data packet
    // does after the calculator's clear-to-send: one settle time a block.
    std::jthread receiver([&](std::stop_token stop) {
      if (!calc.Send(0x09, sim::Deadline::In(stop, std::chrono::seconds(5)))) return;
      for (size_t i = 0; i < kBlock; ++i)
        if (!calc.Receive(sim::Deadline::In(stop, std::chrono::seconds(5)))) return;
    });
    cost.Add([&] {
      link::ReceiveByte(program.link);
      link::SendBlock(program.link, static_cast<uint16_t>(block.size()), block);
    });
    receiver.join();
    if (program.link.AbortFlag) state.SkipWithError("transfer aborted");
  }
  cost.Report(state);
}
BENCHMARK(BM_TwoWireCableFile)->MinTime(2.0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
