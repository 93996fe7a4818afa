// Throughput of a 32 KiB block from the program's transport to the calculator's end of the
// virtual two-wire cable file and of a pseudo-terminal (Graph Link over termios).
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "link/link.h"
#include "link/transport.h"
#include "platform/terminal/console.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/ports/io_bus.h"
#include "platform/ports/port_wire.h"
#include "platform/ports/serial_device.h"
#include "platform/ports/wire_cable.h"
#include "sim/byte_end.h"
#include "sim/pty.h"
#include "sim/two_wire_end.h"

namespace {

using namespace calcport;
constexpr size_t kBlock = 32 * 1024;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Sends the block and lets the calculator's end take it; reports bytes per second and the CPU
// seconds (both ends: the program and the calculator beside it) per KiB.
void RunBlock(benchmark::State& state, link::Link& link, sim::CalcLink& calc) {
  const std::vector<uint8_t> block(kBlock, 0x5A);
  double cpu = 0;
  for (auto _ : state) {
    const double before = ProcessCpuSeconds();
    std::jthread receiver([&](std::stop_token stop) {
      for (size_t i = 0; i < kBlock; ++i)
        if (!calc.Receive(sim::Deadline::In(stop, std::chrono::seconds(5)))) return;
    });
    link::SendBlock(link, static_cast<uint16_t>(block.size()), block);
    receiver.join();
    cpu += ProcessCpuSeconds() - before;
    if (link.AbortFlag) state.SkipWithError("transfer aborted");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
  state.counters["cpu_s_per_KiB"] =
      benchmark::Counter(cpu / (static_cast<double>(state.iterations()) * kBlock / 1024.0));
}

void BM_TwoWireCableFile(benchmark::State& state) {
  char pattern[] = "/tmp/calcport-bench-XXXXXX";
  const std::string dir = ::mkdtemp(pattern);
  const std::string path = dir + "/cable";
  {
    auto cable = ports::WireCableFile::Open(path);
    sim::TwoWireEnd calc(*cable);
    terminal::HeadlessTerminal terminal;
    terminal::Console console(terminal);
    ports::IoBus bus;
    bus.AttachCom(0, std::make_unique<ports::CableSerialPort>(ports::OpenCableFileOnUse(path)));
    link::ConsoleLinkHost host(console);
    link::Link link(bus, host);
    link.PortType = 1;
    link::SetupPort(link);
    RunBlock(state, link, calc);
  }
  ::unlink(path.c_str());
  ::rmdir(dir.c_str());
}
BENCHMARK(BM_TwoWireCableFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GraphLinkPseudoTerminal(benchmark::State& state) {
  sim::PseudoTerminal pty;
  sim::FdByteEnd calc(pty.MasterFd());
  terminal::HeadlessTerminal terminal;
  terminal::Console console(terminal);
  ports::IoBus bus;
  bus.AttachCom(0, std::make_unique<ports::SerialDevice>(pty.SlavePath()));
  link::ConsoleLinkHost host(console);
  link::Link link(bus, host);
  link.PortType = 6;
  link::SetupPort(link);
  RunBlock(state, link, calc);
}
BENCHMARK(BM_GraphLinkPseudoTerminal)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
