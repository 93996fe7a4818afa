// The command line's costs beside the full screen's (link_bench.cpp): a 32 KiB block sent and
// received over the Graph Link on a pseudo-terminal through the command line's host and port
// wrapper, and a wait on a silent pseudo-terminal that its time-out ends. Then the built-in
// calculator's thread once a transfer is over (CPU while nothing happens), and the converter on
// a 30 KB text beside a plain copy of the same file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/link_host.h"
#include "convert/convert.h"
#include "link/link.h"
#include "link/transport.h"
#include "platform/ports/io_bus.h"
#include "platform/ports/serial_device.h"
#include "platform/terminal/console.h"
#include "platform/terminal/headless_terminal.h"
#include "send/send.h"
#include "sim/pty.h"
#include "sim/virtual_port.h"
#include "syscall_count.h"

namespace {

using namespace calcport;
namespace fs = std::filesystem;

constexpr size_t kBlock = 32 * 1024;

// CPU seconds of the calling thread, or of the whole process.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
double ThreadCpu() { return CpuSeconds(RUSAGE_THREAD); }
double ProcessCpu() { return CpuSeconds(RUSAGE_SELF); }

// A scratch directory under TMPDIR, removed with what is in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "calcport-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// COM1 on the slave of a pseudo-terminal.
std::unique_ptr<ports::IoBus> GraphLinkPort(const sim::PseudoTerminal& pty) {
  auto bus = std::make_unique<ports::IoBus>();
  bus->AttachCom(0, std::make_unique<ports::SerialDevice>(pty.SlavePath()));
  return bus;
}

// The command line's end of a Graph Link on COM1: its host and port wrapper around the port, as
// a send or receive command sets them up.
struct CommandLineProgram {
  cli::CommandLineHost host;
  cli::WatchedPorts watched;
  link::Link link{watched, host};

  CommandLineProgram(ports::PortIo& port, std::optional<cli::CommandLineHost::Clock::duration> timeout)
      : host(timeout), watched(port, host) {
    link.PortType = 6;
    link::SetupPort(link);
  }
};

// The far end reads or writes plainly (a poll and a read or write of all it can), so that the
// figures are the program's.
template <typename Move>
void MovePlainly(int fd, size_t bytes, short event, Move move) {
  for (size_t done = 0; done < bytes;) {
    pollfd p{fd, event, 0};
    if (::poll(&p, 1, 1000) <= 0) return;
    const ssize_t n = move(fd, done);
    if (n > 0) done += static_cast<size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
  }
}

void BlockThroughCommandLine(benchmark::State& state, bool send) {
  sim::PseudoTerminal pty;
  const auto port = GraphLinkPort(pty);
  CommandLineProgram program(*port, std::chrono::seconds(30));
  std::vector<uint8_t> block(kBlock);
  for (size_t i = 0; i < kBlock; ++i) block[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  std::vector<uint8_t> received(kBlock);
  double cpu = 0;
  uint64_t calls = 0;
  for (auto _ : state) {
    std::jthread far([&] {
      std::vector<uint8_t> buffer(65536);
      if (send)
        MovePlainly(pty.MasterFd(), kBlock, POLLIN,
                    [&](int fd, size_t) { return ::read(fd, buffer.data(), buffer.size()); });
      else
        MovePlainly(pty.MasterFd(), kBlock, POLLOUT, [&](int fd, size_t done) {
          return ::write(fd, block.data() + done, kBlock - done);
        });
    });
    const double cpuBefore = ThreadCpu();
    const uint64_t callsBefore = bench::ThreadSyscalls();
    if (send)
      link::SendBlock(program.link, static_cast<uint16_t>(kBlock), block);
    else
      link::ReceiveBlock(program.link, static_cast<uint16_t>(kBlock), 0, received);
    cpu += ThreadCpu() - cpuBefore;
    calls += bench::ThreadSyscalls() - callsBefore;
    far.join();
    if (program.link.AbortFlag || (!send && received != block))
      state.SkipWithError("transfer failed");
  }
  const double kib = static_cast<double>(state.iterations()) * (kBlock / 1024.0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
  state.counters["cpu_ms_per_KiB"] = cpu * 1e3 / kib;
  state.counters["syscalls_per_KiB"] = static_cast<double>(calls) / kib;
}

void BM_CommandLineGraphLinkSend(benchmark::State& state) { BlockThroughCommandLine(state, true); }
BENCHMARK(BM_CommandLineGraphLinkSend)->MinTime(1.0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CommandLineGraphLinkReceive(benchmark::State& state) { BlockThroughCommandLine(state, false); }
BENCHMARK(BM_CommandLineGraphLinkReceive)->MinTime(1.0)->Unit(benchmark::kMillisecond)->UseRealTime();

// `receive --timeout 1` on a pseudo-terminal that stays silent: the CPU share while it waits.
void BM_CommandLineSilentWaitPseudoTerminal(benchmark::State& state) {
  sim::PseudoTerminal pty;
  const auto port = GraphLinkPort(pty);
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    CommandLineProgram program(*port, std::chrono::seconds(1));
    const double cpuBefore = ProcessCpu();
    const auto start = std::chrono::steady_clock::now();
    link::ReceiveByte(program.link);
    cpu += ProcessCpu() - cpuBefore;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!program.host.TimedOut()) state.SkipWithError("the wait ended without its time-out");
  }
  state.counters["cpu_share_of_a_core"] = cpu / wall;
}
BENCHMARK(BM_CommandLineSilentWaitPseudoTerminal)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The built-in calculator's thread while nothing happens ----

// Context switches the process's threads other than this one gave up the processor for.
uint64_t OtherThreadsSleeps() {
  uint64_t total = 0;
  const std::string self = std::to_string(::gettid());
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("voluntary_ctxt_switches:")) total += std::stoull(line.substr(24));
  }
  return total;
}

// A text sent to the built-in TI-92 over the two-wire cable, then a second of nothing.
void BM_VirtualCalculatorIdleAfterATransfer(benchmark::State& state) {
  ScratchDir scratch;
  const std::string text = (scratch.Path() / "t.txt").string();
  std::ofstream(text) << "A short text.\n";
  auto calc = std::make_shared<sim::VirtualCalculator>(sim::Model::Ti92);
  terminal::HeadlessTerminal terminal;
  terminal::Console console(terminal);
  link::ConsoleLinkHost host(console);
  ports::IoBus bus;
  bus.AttachCom(0, sim::VirtualCalculator::SerialPort(calc));
  link::Link link(bus, host);
  link.PortType = 1;
  link::SetupPort(link);
  terminal.Type("T\r");
  send::SendFile(link, console, text);
  if (link.AbortFlag) state.SkipWithError("the transfer failed");
  double cpu = 0;
  double wall = 0;
  uint64_t sleeps = 0;
  for (auto _ : state) {
    const double cpuBefore = ProcessCpu() - ThreadCpu();
    const uint64_t sleepsBefore = OtherThreadsSleeps();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    cpu += ProcessCpu() - ThreadCpu() - cpuBefore;
    sleeps += OtherThreadsSleeps() - sleepsBefore;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["cpu_share_of_a_core"] = cpu / wall;
  state.counters["sleeps_per_s"] = static_cast<double>(sleeps) / wall;
}
BENCHMARK(BM_VirtualCalculatorIdleAfterATransfer)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Converting a 30 KB text, beside copying it ----

constexpr size_t kTextBytes = 30 * 1024;

std::string WriteText(const fs::path& dir) {
  std::string text;
  while (text.size() < kTextBytes) text += "Disp \"A line of a program\",X\\->\\Y\n";
  text.resize(kTextBytes);
  const std::string path = (dir / "prog.txt").string();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void BM_ConvertText30KB(benchmark::State& state) {
  ScratchDir scratch;
  const std::string input = WriteText(scratch.Path());
  const fs::path before = fs::current_path();
  fs::current_path(scratch.Path());
  for (auto _ : state) {
    terminal::HeadlessTerminal terminal;
    terminal.Type("prog\r");
    terminal::Console console(terminal);
    convert::ConvertFile(console, input);
    state.PauseTiming();
    if (!fs::remove("prog.92_")) state.SkipWithError("nothing was converted");
    state.ResumeTiming();
  }
  fs::current_path(before);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}
BENCHMARK(BM_ConvertText30KB)->MinTime(1.0)->Unit(benchmark::kMicrosecond);

// What cp does with the same file: one read and one write into a new file.
void BM_CopyText30KB(benchmark::State& state) {
  ScratchDir scratch;
  const std::string input = WriteText(scratch.Path());
  const std::string output = (scratch.Path() / "copy.txt").string();
  std::vector<char> buffer(128 * 1024);
  for (auto _ : state) {
    const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (ssize_t n; (n = ::read(in, buffer.data(), buffer.size())) > 0;)
      if (::write(out, buffer.data(), static_cast<size_t>(n)) != n) state.SkipWithError("write");
    ::close(in);
    ::close(out);
    state.PauseTiming();
    fs::remove(output);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}
BENCHMARK(BM_CopyText30KB)->MinTime(1.0)->Unit(benchmark::kMicrosecond);

}  // namespace
