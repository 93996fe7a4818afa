// calcsim: a simulated TI-82, TI-85 or TI-92 at the far end of a virtual two-wire cable file or
// of a pseudo-terminal (Graph Link), so that the real program can be tried and tested end to end.
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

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

// Numbers in any base that strtoul reads with `base`; "--machine-id 8F" is hexadecimal.
template <class T>
CLI::Validator Number(int base = 10) {
  return CLI::Validator(
      [base](std::string& text) -> std::string {
        char* end = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(text.c_str(), &end, base);
        if (text.empty() || *end || text[0] == '-' || errno == ERANGE ||
            value > std::numeric_limits<T>::max())
          return "needs a number" + std::string(base == 16 ? " in hex" : "") + " from 0 to " +
                 std::to_string(std::numeric_limits<T>::max());
        text = std::to_string(value);
        return {};
      },
      "");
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
  std::string modelName;
  std::optional<std::string> wirePath;
  bool pty = false;
  std::optional<std::string> folder;
  bool sendOnce = false;
  bool realtime = false;
  bool sendOnInput = false;
  long delayMs = 0;
  long transfers = -1;
  std::vector<std::string> refusals;
  unsigned ctsPauseMs = 0;
  unsigned bytePauseUs = 0;
  unsigned lookEveryUs = 0;
  unsigned timeoutMs = static_cast<unsigned>(sim::Behaviour{}.timeout.count());
  unsigned machineId = 0;
  unsigned wrongReply = 0;
  sim::Behaviour behaviour;

  CLI::App app(
      "Plays a calculator at the far end of a link cable. It answers every transfer the program\n"
      "starts and keeps what it receives; it sends its memory when told to (its user starting a\n"
      "send).",
      "calcsim");
  app.footer("Give one of --wire PATH and --pty; --look-every goes with --wire only.\n"
             "See calcsim(1) for more.");
  app.set_help_flag("-h,--help", "Show this help and exit");
  app.add_option("MODEL", modelName, "ti82, ti85 or ti92")
      ->required()
      ->check(CLI::Validator(
          [](std::string& name) {
            return sim::ParseModel(name) ? std::string() : "unknown model '" + name + "'";
          },
          ""));
  app.add_option("--wire", wirePath,
                 "The calculator end of the virtual two-wire cable file PATH")
      ->type_name("PATH");
  app.add_flag("--pty", pty, "A pseudo-terminal for a Graph Link; prints the slave's path");
  app.add_option("--look-every", lookEveryUs,
                 "Look at the two-wire lines only every US microseconds and then stay away a "
                 "random time of up to as long again, as a calculator's polling loop does; a "
                 "release is seen only if it lasts until the next look (default: look back to "
                 "back, and forgive an answer line pulled again at once)")
      ->type_name("US")
      ->transform(Number<uint32_t>());
  app.add_flag("--realtime", realtime,
               "Run at real-time priority (SCHED_FIFO), as a calculator with a processor of its "
               "own keeps its pace whatever this machine is busy with; calcsim stops with a "
               "message when the system refuses it");
  app.add_option("--dir", folder, "Memory folder: variables to send, and where received ones go")
      ->type_name("DIR");
  app.add_flag("--send", sendOnce, "Send the memory once, after --delay");
  app.add_option("--delay", delayMs, "Wait MS before --send (default 0)")
      ->type_name("MS")
      ->transform(Number<uint32_t>());
  app.add_flag("--send-on-input", sendOnInput,
               "Send the memory each time a line arrives on standard input");
  app.add_option("--transfers", transfers, "Exit after N transfers")
      ->type_name("N")
      ->transform(Number<uint32_t>());
  app.add_option("--refuse", refusals,
                 "Refuse the variable NAME with refusal code CODE (default 2); may be repeated")
      ->type_name("NAME[=CODE]")
      ->allow_extra_args(false);
  app.add_option("--refusal-length", behaviour.refusalLength,
                 "Data bytes of a refusal (default 1; 5 on a TI-92)")
      ->type_name("N")
      ->transform(Number<uint16_t>());
  app.add_option("--short-length", behaviour.shortPacketLength,
                 "Length field of its acknowledgements and clear-to-sends")
      ->type_name("N")
      ->transform(Number<uint16_t>());
  app.add_option("--cts-pause", ctsPauseMs, "Pause MS before each clear-to-send")
      ->type_name("MS")
      ->transform(Number<uint32_t>());
  app.add_option("--byte-pause", bytePauseUs, "Pause US after each byte it sends (a real calculator's pace)")
      ->type_name("US")
      ->transform(Number<uint32_t>());
  app.add_option("--timeout", timeoutMs, "How long it waits in a transfer, in MS (default 2000)")
      ->type_name("MS")
      ->transform(Number<uint32_t>());
  const std::string faults = "Faults";
  app.add_option("--silent-after", behaviour.silentAfterBytes, "Stop answering after N bytes")
      ->type_name("N")
      ->transform(Number<uint32_t>())
      ->group(faults);
  app.add_option("--machine-id", machineId, "Send this machine id instead of the model's")
      ->type_name("HEX")
      ->transform(Number<uint8_t>(16))
      ->group(faults);
  app.add_flag("--oversize", behaviour.oversizeData, "Data packets claim 65535 bytes")->group(faults);
  app.add_flag("--bad-checksum", behaviour.corruptChecksum, "Every checksum sent is off by one")
      ->group(faults);
  app.add_option("--checksum-errors", behaviour.checksumErrors,
                 "Answer the first N copies of each packet with data with a checksum error")
      ->type_name("N")
      ->transform(Number<uint8_t>())
      ->group(faults);
  app.add_option("--wrong-reply", wrongReply,
                 "Answer the first variable header with packet HEX in place of the clear-to-send, "
                 "then give the transfer up")
      ->type_name("HEX")
      ->transform(Number<uint8_t>(16))
      ->group(faults);
  app.add_option("--random", behaviour.randomBytes, "The first transmission is N random bytes")
      ->type_name("N")
      ->transform(Number<uint32_t>())
      ->group(faults);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "calcsim: %s\nTry 'calcsim --help' for more information.\n", error.what());
    return 2;
  }
  if (realtime) {
    const sched_param priority{.sched_priority = 1};
    if (::sched_setscheduler(0, SCHED_FIFO, &priority) != 0) {
      std::fprintf(stderr, "calcsim: --realtime: %s\n", std::strerror(errno));
      return 1;
    }
  }
  if (pty && app.count("--look-every")) {
    std::fprintf(stderr, "calcsim: --look-every is for the two-wire cable (--wire PATH)\n"
                         "Try 'calcsim --help' for more information.\n");
    return 2;
  }
  if (wirePath.has_value() == pty) {
    std::fprintf(stderr, "calcsim: give exactly one of --wire PATH and --pty\n"
                         "Try 'calcsim --help' for more information.\n");
    return 2;
  }
  for (const std::string& refusal : refusals) {
    const size_t eq = refusal.find('=');
    unsigned long code = 2;
    if (eq != std::string::npos) {
      std::string text = refusal.substr(eq + 1);
      if (!Number<uint8_t>()(text).empty()) {
        std::fprintf(stderr, "calcsim: --refuse %s: the code needs a number from 0 to 255\n",
                     refusal.c_str());
        return 2;
      }
      code = std::stoul(text);
    }
    behaviour.refuse[refusal.substr(0, eq)] = static_cast<uint8_t>(code);
  }
  behaviour.ctsPause = std::chrono::milliseconds(ctsPauseMs);
  behaviour.bytePause = std::chrono::microseconds(bytePauseUs);
  behaviour.timeout = std::chrono::milliseconds(timeoutMs);
  if (app.count("--machine-id")) behaviour.machineId = static_cast<uint8_t>(machineId);
  if (app.count("--wrong-reply"))
    behaviour.wrongReply = sim::WrongReply{sim::ReceiverReply::kClearance,
                                           static_cast<uint8_t>(wrongReply), 0, std::nullopt};
  const auto model = sim::ParseModel(modelName);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGPIPE, SIG_IGN);
  try {
    std::unique_ptr<ports::WireCableFile> cable;
    std::unique_ptr<sim::PseudoTerminal> terminal;
    std::unique_ptr<sim::CalcLink> end;
    if (wirePath) {
      cable = ports::WireCableFile::Open(*wirePath);
      end = std::make_unique<sim::TwoWireEnd>(*cable, behaviour.timeout,
                                              std::chrono::microseconds(lookEveryUs));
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
