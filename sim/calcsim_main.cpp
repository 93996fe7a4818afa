// calcsim: a simulated calculator of any model of the link port at the far end of a virtual
// two-wire cable file or of a pseudo-terminal (Graph Link), so that the real program can be
// tried and tested end to end.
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

// The handler does no more than set this flag, since little else may be done in a signal handler;
// the thread of StopWhenDone looks at it and makes the stop request.
volatile std::sig_atomic_t gSignalled = 0;
void OnSignal(int) { gSignalled = 1; }

// Numbers in any base that strtoul reads with `base`; "--machine-id 8F" is hexadecimal.
template <class T>
CLI::Validator Number(int base = 10) {
  return CLI::Validator(
      [base](std::string& text) -> std::string {
        char* end = nullptr;
        // strtoul sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise refuse a good number.
        errno = 0;
        const unsigned long value = std::strtoul(text.c_str(), &end, base);
        // *end is not zero when something follows the digits, as in "12x". A leading minus is
        // refused by hand because strtoul takes it and wraps the value round to an unsigned one.
        if (text.empty() || *end || text[0] == '-' || errno == ERANGE ||
            value > std::numeric_limits<T>::max())
          return "needs a number" + std::string(base == 16 ? " in hex" : "") + " from 0 to " +
                 std::to_string(std::numeric_limits<T>::max());
        // The text is rewritten in decimal, so that whatever converts it next need not know the
        // base: "8F" in base 16 becomes "143".
        text = std::to_string(value);
        return {};
      },
      "");
}

// The two counters belong to the caller and mark how far each list has been printed. This works
// because the calculator only appends to both lists. Two threads must not be in here with the same
// counters at once.
void Report(const sim::Calculator& calc, size_t& variablesShown, size_t& errorsShown) {
  const auto received = calc.Received();
  for (; variablesShown < received.size(); ++variablesShown) {
    const auto& v = received[variablesShown];
    std::printf("received %s type 0x%02X, %zu bytes\n", sim::MemoryFileName(v).c_str(), v.type,
                v.contents.size());
  }
  const auto errors = calc.Errors();
  for (; errorsShown < errors.size(); ++errorsShown) std::printf("error: %s\n", errors[errorsShown].c_str());
  // When standard output is a pipe or a file it is buffered in full, so without the flush a
  // program reading along would see nothing for a long time.
  std::fflush(stdout);
}

// What the command line asks for.
struct Options {
  std::string modelName;
  std::optional<std::string> wirePath;
  bool pty = false;
  std::optional<std::string> folder;
  bool sendOnce = false;
  bool realtime = false;
  bool sendOnInput = false;
  long delayMs = 0;
  // Negative means no limit. The option's validator refuses a minus sign, so that state comes from
  // this default alone; 0 is a limit already reached and stops the calculator at the watcher's
  // first look.
  long transfers = -1;
  // Kept as typed, NAME or NAME=CODE; CheckOptions takes them apart.
  std::vector<std::string> refusals;
  unsigned ctsPauseMs = 0;
  unsigned bytePauseUs = 0;
  unsigned lookEveryUs = 0;
  // Taken from a default Behaviour, because CheckOptions writes this value back whether or not the
  // option was given.
  unsigned timeoutMs = static_cast<unsigned>(sim::Behaviour{}.timeout.count());
  std::optional<unsigned> machineId;
  std::optional<unsigned> wrongReply;
  sim::Behaviour behaviour;
};

// Reads the command line into `o`; the exit status when the program ends here (help shown, or
// options it cannot take).
std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
  // Options whose type fits are bound straight to the behaviour. Those that become a duration or
  // an optional byte go through a plain number first, and CheckOptions carries them over.
  sim::Behaviour& behaviour = o.behaviour;
  unsigned machineId = 0;
  unsigned wrongReply = 0;
  CLI::App app(
      "Plays a calculator at the far end of a link cable. It answers every transfer the program\n"
      "starts and keeps what it receives; it sends its memory when told to (its user starting a\n"
      "send).",
      "calcsim");
  app.footer("Give one of --wire PATH and --pty; --look-every goes with --wire only.\n"
             "See calcsim(1) for more.");
  app.set_help_flag("-h,--help", "Show this help and exit");
  // The check lets through only names that ParseModel knows, which is why RunCalculator may
  // dereference its result without a test.
  app.add_option("MODEL", o.modelName, sim::ModelOptions())
      ->required()
      ->check(CLI::Validator(
          [](std::string& name) {
            return sim::ParseModel(name) ? std::string() : "unknown model '" + name + "'";
          },
          ""));
  app.add_option("--wire", o.wirePath,
                 "The calculator end of the virtual two-wire cable file PATH")
      ->type_name("PATH");
  app.add_flag("--pty", o.pty, "A pseudo-terminal for a Graph Link; prints the slave's path");
  app.add_option("--look-every", o.lookEveryUs,
                 "Look at the two-wire lines only every US microseconds and then stay away a "
                 "random time of up to as long again, as a calculator's polling loop does; a "
                 "release is seen only if it lasts until the next look (default: look back to "
                 "back, and forgive an answer line pulled again at once)")
      ->type_name("US")
      ->transform(Number<uint32_t>());
  app.add_flag("--realtime", o.realtime,
               "Run at real-time priority (SCHED_FIFO), as a calculator with a processor of its "
               "own keeps its pace whatever this machine is busy with; calcsim stops with a "
               "message when the system refuses it");
  app.add_option("--dir", o.folder, "Memory folder: variables to send, and where received ones go")
      ->type_name("DIR");
  app.add_flag("--send", o.sendOnce, "Send the memory once, after --delay");
  app.add_option("--delay", o.delayMs, "Wait MS before --send (default 0)")
      ->type_name("MS")
      ->transform(Number<uint32_t>());
  app.add_flag("--send-on-input", o.sendOnInput,
               "Send the memory each time a line arrives on standard input");
  app.add_option("--transfers", o.transfers, "Exit after N transfers")
      ->type_name("N")
      ->transform(Number<uint32_t>());
  // Without allow_extra_args(false) an option that fills a vector takes all the values that follow
  // it, and a MODEL written after --refuse NAME would be taken for another name.
  app.add_option("--refuse", o.refusals,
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
  app.add_option("--cts-pause", o.ctsPauseMs, "Pause MS before each clear-to-send")
      ->type_name("MS")
      ->transform(Number<uint32_t>());
  app.add_option("--byte-pause", o.bytePauseUs, "Pause US after each byte it sends (a real calculator's pace)")
      ->type_name("US")
      ->transform(Number<uint32_t>());
  app.add_option("--timeout", o.timeoutMs, "How long it waits in a transfer, in MS (default 2000)")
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
  // CallForHelp derives from ParseError, so its handler has to stand first; the other way round,
  // --help would end as an error with status 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "calcsim: %s\nTry 'calcsim --help' for more information.\n", error.what());
    return 2;
  }
  // Whether the option was given is asked of the parser, not read from the value, so that 0 can be
  // chosen as an id or a packet.
  if (app.count("--machine-id")) o.machineId = machineId;
  if (app.count("--wrong-reply")) o.wrongReply = wrongReply;
  return std::nullopt;
}

// The checks that the options need together, and the behaviour they make up; the exit status
// when one fails.
std::optional<int> CheckOptions(Options& o) {
  // Set before any thread is started: the threads made later inherit the policy, so the watcher
  // and the reporter run at the same priority as the calculator.
  if (o.realtime) {
    const sched_param priority{.sched_priority = 1};
    if (::sched_setscheduler(0, SCHED_FIFO, &priority) != 0) {
      std::fprintf(stderr, "calcsim: --realtime: %s\n", std::strerror(errno));
      return 1;
    }
  }
  if (o.pty && o.lookEveryUs != 0) {
    std::fprintf(stderr, "calcsim: --look-every is for the two-wire cable (--wire PATH)\n"
                         "Try 'calcsim --help' for more information.\n");
    return 2;
  }
  // Equal means both were given or neither was; either way there is not exactly one cable.
  if (o.wirePath.has_value() == o.pty) {
    std::fprintf(stderr, "calcsim: give exactly one of --wire PATH and --pty\n"
                         "Try 'calcsim --help' for more information.\n");
    return 2;
  }
  sim::Behaviour& behaviour = o.behaviour;
  for (const std::string& refusal : o.refusals) {
    const size_t eq = refusal.find('=');
    unsigned long code = 2;
    if (eq != std::string::npos) {
      std::string text = refusal.substr(eq + 1);
      // The validator returns an empty string when it is content and leaves plain decimal digits
      // in text, so the stoul below cannot throw. An empty code, as in "NAME=", is turned down
      // here.
      if (!Number<uint8_t>()(text).empty()) {
        std::fprintf(stderr, "calcsim: --refuse %s: the code needs a number from 0 to 255\n",
                     refusal.c_str());
        return 2;
      }
      code = std::stoul(text);
    }
    // Without an equals sign eq is npos and substr gives the whole text: "A1" is refused with code
    // 2, "A1=3" with code 3. When a name is given twice, the later code replaces the earlier.
    behaviour.refuse[refusal.substr(0, eq)] = static_cast<uint8_t>(code);
  }
  behaviour.ctsPause = std::chrono::milliseconds(o.ctsPauseMs);
  behaviour.bytePause = std::chrono::microseconds(o.bytePauseUs);
  behaviour.timeout = std::chrono::milliseconds(o.timeoutMs);
  if (o.machineId) behaviour.machineId = static_cast<uint8_t>(*o.machineId);
  // The clearance is the reply replaced, with a length field of 0 and no machine id of its own, so
  // the packet goes out under the id the calculator uses for the rest.
  if (o.wrongReply)
    behaviour.wrongReply = sim::WrongReply{sim::ReceiverReply::kClearance,
                                           static_cast<uint8_t>(*o.wrongReply), 0, std::nullopt};
  return std::nullopt;
}

// The calculator's end of the cable: a virtual two-wire cable file, or a pseudo-terminal whose
// slave's path goes to standard output for the program to open.
struct CableEnd {
  // One of cable and terminal is set, and end works on it. Members are destroyed in reverse order,
  // so end must stay last to go before the cable or descriptor it uses.
  std::unique_ptr<ports::WireCableFile> cable;
  std::unique_ptr<sim::PseudoTerminal> terminal;
  std::unique_ptr<sim::CalcLink> end;
};

CableEnd OpenCableEnd(const Options& o) {
  CableEnd c;
  if (o.wirePath) {
    c.cable = ports::WireCableFile::Open(*o.wirePath);
    c.end = std::make_unique<sim::TwoWireEnd>(*c.cable, o.behaviour.timeout,
                                              std::chrono::microseconds(o.lookEveryUs));
  } else {
    c.terminal = std::make_unique<sim::PseudoTerminal>();
    c.end = std::make_unique<sim::FdByteEnd>(c.terminal->MasterFd());
    // The path is flushed at once, since a script that starts the other program has to read it
    // before anything can happen on the cable.
    std::printf("%s\n", c.terminal->SlavePath().c_str());
    std::fflush(stdout);
  }
  return c;
}

// Counts the lines that arrive on standard input, read a byte at a time, as requests to send.
std::jthread CountSendRequests(std::atomic<int>& sendRequests) {
  return std::jthread([&sendRequests](std::stop_token token) {
    while (!token.stop_requested()) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      // The wait of 50 ms bounds how long the thread takes to notice its stop request; a plain
      // read would hold up the join at exit until a line came.
      if (::poll(&p, 1, 50) <= 0) continue;
      char c;
      const ssize_t n = ::read(STDIN_FILENO, &c, 1);
      // End of input ends this thread but not the calculator; requests already counted are still
      // carried out.
      if (n <= 0) return;
      if (c == '\n') ++sendRequests;
    }
  });
}

// Stops the calculator on SIGINT or SIGTERM, or once it has done `transfers` transfers (when
// not negative).
std::jthread StopWhenDone(const sim::Calculator& calc, long transfers, std::stop_source& stop) {
  return std::jthread([&calc, transfers, &stop](std::stop_token token) {
    while (!token.stop_requested()) {
      // TransfersDone also counts transfers that broke off, so the limit is reached even when
      // something goes wrong.
      if (gSignalled || (transfers >= 0 && calc.TransfersDone() >= transfers)) {
        stop.request_stop();
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
  });
}

// Runs the calculator until it is stopped, telling what it received and what went wrong as it
// goes; the exit status.
int RunCalculator(const Options& o, sim::CalcLink& end) {
  sim::Calculator calc(*sim::ParseModel(o.modelName), end, o.behaviour);
  // Without a folder the calculator keeps the sample variables it was built with, and what it
  // receives stays in memory.
  if (o.folder) {
    calc.SetMemory(sim::LoadMemoryFolder(*o.folder));
    calc.SetMemoryFolder(*o.folder);
  }
  std::stop_source stop;
  std::atomic<int> sendRequests{0};
  std::jthread input;
  if (o.sendOnInput) input = CountSendRequests(sendRequests);
  const auto start = std::chrono::steady_clock::now();
  bool sentOnce = false;
  // Run calls this on its own thread when no transfer has come in, and each true starts one send
  // of the whole memory. The --send case is looked at first and leaves the count alone, so two
  // lines typed during the delay still give two further sends.
  auto sendNow = [&] {
    if (o.sendOnce && !sentOnce &&
        std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(o.delayMs)) {
      sentOnce = true;
      return true;
    }
    if (sendRequests > 0) {
      --sendRequests;
      return true;
    }
    return false;
  };
  std::jthread watcher = StopWhenDone(calc, o.transfers, stop);
  size_t variablesShown = 0;
  size_t errorsShown = 0;
  // This thread and the ones above refer to locals of this function. They are declared after what
  // they use, so that their destructors join them before those locals go.
  std::jthread reporter([&](std::stop_token token) {
    while (!token.stop_requested()) {
      Report(calc, variablesShown, errorsShown);
      std::this_thread::sleep_for(20ms);
    }
  });
  calc.Run(stop.get_token(), sendNow);
  // The reporter must be joined before the last Report, since both move the same counters. That
  // last call prints what came in after the reporter's final pass.
  reporter.request_stop();
  reporter.join();
  watcher.request_stop();
  Report(calc, variablesShown, errorsShown);
  // Any error noted on the way gives status 1, even when each transfer came to its end.
  return calc.Errors().empty() ? 0 : 1;
}

}  // namespace

// The exit status is 2 for a command line that cannot be taken, 1 when the cable, a file or the
// real-time priority fails or the calculator noted an error, and 0 otherwise.
int main(int argc, char** argv) {
  Options options;
  if (const std::optional<int> status = ParseOptions(argc, argv, options)) return *status;
  if (const std::optional<int> status = CheckOptions(options)) return *status;

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // With SIGPIPE ignored, a write to a pipe whose reader has gone fails with an error code; by
  // default the signal would end the process.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    CableEnd cable = OpenCableEnd(options);
    return RunCalculator(options, *cable.end);
  } catch (const os::DeviceError& error) {
    std::fprintf(stderr, "calcsim: %s\n", error.what());
    return 1;
  } catch (const os::FileError& error) {
    std::fprintf(stderr, "calcsim: %s\n", error.what());
    return 1;
  }
}
