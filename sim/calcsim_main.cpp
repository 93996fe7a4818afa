// calcsim: a simulated TI-82, TI-85 or TI-92 at the far end of a virtual two-wire cable file or
// of a pseudo-terminal (Graph Link), so that the real program can be tried and tested end to end.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/os/errors.h"
#include "platform/ports/wire_cable.h"
#include "sim/byte_end.h"
#include "sim/calculator.h"
#include "sim/memory_folder.h"
#include "sim/pty.h"
#include "sim/two_wire_end.h"

using namespace calcport;
using namespace std::chrono_literals;

namespace {

volatile std::sig_atomic_t gSignalled = 0;
void OnSignal(int) { gSignalled = 1; }

constexpr const char* kUsage =
    "Usage: calcsim MODEL (--wire PATH | --pty) [OPTION]...\n"
    "Plays a calculator (MODEL: ti82, ti85 or ti92) at the far end of a link cable. It answers\n"
    "every transfer the program starts and keeps what it receives; it sends its memory when\n"
    "told to (its user starting a send).\n"
    "\n"
    "  --wire PATH           the calculator end of the virtual two-wire cable file PATH\n"
    "  --pty                 a pseudo-terminal for a Graph Link; prints the slave's path\n"
    "  --dir DIR             memory folder: variables to send, and where received ones go\n"
    "  --send                send the memory once, after --delay\n"
    "  --delay MS            wait before --send (default 0)\n"
    "  --send-on-input       send the memory each time a line arrives on standard input\n"
    "  --transfers N         exit after N transfers\n"
    "  --refuse NAME[=CODE]  refuse the variable NAME with refusal code CODE (default 2)\n"
    "  --refusal-length N    data bytes of a refusal (default 1; 5 on a TI-92)\n"
    "  --short-length N      length field of its acknowledgements and clear-to-sends\n"
    "  --cts-pause MS        pause before each clear-to-send\n"
    "  --timeout MS          how long it waits in a transfer (default 2000)\n"
    "faults:\n"
    "  --silent-after N      stop answering after N bytes\n"
    "  --machine-id HEX      send this machine id instead of the model's\n"
    "  --oversize            data packets claim 65535 bytes\n"
    "  --bad-checksum        every checksum sent is off by one\n"
    "  --random N            the first transmission is N random bytes\n";

[[noreturn]] void Usage(const std::string& error) {
  std::fprintf(stderr, "calcsim: %s\n%s", error.c_str(), kUsage);
  std::exit(2);
}

unsigned long Number(const std::string& option, const char* text, int base = 10) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, base);
  if (!*text || *end) Usage("option " + option + " needs a number");
  return value;
}

void Report(const sim::Calculator& calc, size_t& variablesShown, size_t& errorsShown) {
  const auto received = calc.Received();
  for (; variablesShown < received.size(); ++variablesShown) {
    const auto& v = received[variablesShown];
    std::printf("received %s type 0x%02X, %zu bytes\n", sim::MemoryFileName(v).c_str(), v.type,
                v.contents.size());
  }
  const auto errors = calc.Errors();
  for (; errorsShown < errors.size(); ++errorsShown) std::printf("error: %s\n", errors[errorsShown].c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 2) Usage("no model given");
  const auto model = sim::ParseModel(argv[1]);
  if (!model) Usage(std::string("unknown model '") + argv[1] + "'");

  std::optional<std::string> wirePath;
  bool pty = false;
  std::optional<std::string> folder;
  bool sendOnce = false;
  bool sendOnInput = false;
  long delayMs = 0;
  long transfers = -1;
  sim::Behaviour behaviour;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Usage("option " + option + " needs a value");
      return argv[++i];
    };
    if (option == "--wire") wirePath = value();
    else if (option == "--pty") pty = true;
    else if (option == "--dir") folder = value();
    else if (option == "--send") sendOnce = true;
    else if (option == "--delay") delayMs = static_cast<long>(Number(option, value()));
    else if (option == "--send-on-input") sendOnInput = true;
    else if (option == "--transfers") transfers = static_cast<long>(Number(option, value()));
    else if (option == "--refuse") {
      const std::string refusal = value();
      const size_t eq = refusal.find('=');
      const uint8_t code = eq == std::string::npos
                               ? 2
                               : static_cast<uint8_t>(Number(option, refusal.c_str() + eq + 1));
      behaviour.refuse[refusal.substr(0, eq)] = code;
    } else if (option == "--refusal-length") behaviour.refusalLength = static_cast<uint16_t>(Number(option, value()));
    else if (option == "--short-length") behaviour.shortPacketLength = static_cast<uint16_t>(Number(option, value()));
    else if (option == "--cts-pause") behaviour.ctsPause = std::chrono::milliseconds(Number(option, value()));
    else if (option == "--timeout") behaviour.timeout = std::chrono::milliseconds(Number(option, value()));
    else if (option == "--silent-after") behaviour.silentAfterBytes = Number(option, value());
    else if (option == "--machine-id") behaviour.machineId = static_cast<uint8_t>(Number(option, value(), 16));
    else if (option == "--oversize") behaviour.oversizeData = true;
    else if (option == "--bad-checksum") behaviour.corruptChecksum = true;
    else if (option == "--random") behaviour.randomBytes = Number(option, value());
    else Usage("unknown option " + option);
  }
  if (wirePath.has_value() == pty) Usage("give exactly one of --wire PATH and --pty");

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);
  try {
    std::unique_ptr<ports::WireCableFile> cable;
    std::unique_ptr<sim::PseudoTerminal> terminal;
    std::unique_ptr<sim::CalcLink> end;
    if (wirePath) {
      cable = ports::WireCableFile::Open(*wirePath);
      end = std::make_unique<sim::TwoWireEnd>(*cable, behaviour.timeout);
    } else {
      terminal = std::make_unique<sim::PseudoTerminal>();
      end = std::make_unique<sim::FdByteEnd>(terminal->MasterFd());
      std::printf("%s\n", terminal->SlavePath().c_str());
      std::fflush(stdout);
    }
    sim::Calculator calc(*model, *end, behaviour);
    if (folder) {
      calc.SetMemory(sim::LoadMemoryFolder(*folder));
      calc.SetMemoryFolder(*folder);
    }

    std::stop_source stop;
    std::atomic<int> sendRequests{0};
    std::jthread input;
    if (sendOnInput) {
      input = std::jthread([&](std::stop_token token) {
        std::string line;
        while (!token.stop_requested()) {
          pollfd p{STDIN_FILENO, POLLIN, 0};
          if (::poll(&p, 1, 50) <= 0) continue;
          char c;
          const ssize_t n = ::read(STDIN_FILENO, &c, 1);
          if (n <= 0) return;
          if (c == '\n') ++sendRequests;
        }
      });
    }
    const auto start = std::chrono::steady_clock::now();
    bool sentOnce = false;
    auto sendNow = [&] {
      if (sendOnce && !sentOnce && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(delayMs)) {
        sentOnce = true;
        return true;
      }
      if (sendRequests > 0) {
        --sendRequests;
        return true;
      }
      return false;
    };
    std::jthread watcher([&](std::stop_token token) {
      while (!token.stop_requested()) {
        if (gSignalled || (transfers >= 0 && calc.TransfersDone() >= transfers)) {
          stop.request_stop();
          return;
        }
        std::this_thread::sleep_for(10ms);
      }
    });
    size_t variablesShown = 0;
    size_t errorsShown = 0;
    std::jthread reporter([&](std::stop_token token) {
      while (!token.stop_requested()) {
        Report(calc, variablesShown, errorsShown);
        std::this_thread::sleep_for(20ms);
      }
    });
    calc.Run(stop.get_token(), sendNow);
    reporter.request_stop();
    reporter.join();
    watcher.request_stop();
    Report(calc, variablesShown, errorsShown);
    return calc.Errors().empty() ? 0 : 1;
  } catch (const os::DeviceError& error) {
    std::fprintf(stderr, "calcsim: %s\n", error.what());
    return 1;
  } catch (const os::FileError& error) {
    std::fprintf(stderr, "calcsim: %s\n", error.what());
    return 1;
  }
}
