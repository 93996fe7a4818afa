// The whole program: command line, terminal set-up, the main loop and the exit screen.
#include "app/program.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "app/main_loop.h"
#include "app/main_screen.h"
#include "app/cli_command_line.h"
#include "app/cli_commands.h"
#include "app/cli_link_host.h"
#include "app/port_options.h"
#include "link/link.h"
#include "platform/terminal/console.h"
#include "platform/terminal/ncurses_terminal.h"
#include "platform/terminal/terminal_guard.h"

namespace calcport::app {
namespace {

void Write(FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

int RunProgram(int argc, char** argv) {
  const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.line) {
    Write(parsed.status == 0 ? stdout : stderr, parsed.text);
    return parsed.status;
  }
  if (parsed.line->command != Command::kFullScreen) {
    // info reads a few files and may die of a signal as any tool does.
    if (parsed.line->command != Command::kInfo) {
      CatchStopSignals();
      // A write past the file-size limit fails with its error, reported with the file's name.
      terminal::IgnoreWriteFaultSignals();
    }
    const CommandStreams streams{[](std::string_view text) { Write(stdout, text); },
                                 [](std::string_view text) { Write(stderr, text); },
                                 ::isatty(STDERR_FILENO) == 1};
    return RunCommand(*parsed.line, streams);
  }
  const PortOptions& ports = parsed.line->ports;

  // A write to a closed pipe or past the file-size limit fails with its error instead.
  terminal::IgnoreWriteFaultSignals();
  try {
    auto io = MakePortIo(ports);
    terminal::NcursesTerminal terminal;
    // SIGHUP and SIGTERM end the work in progress as a key press would: the console's reads
    // throw, the files being written are closed as the stack unwinds to the catch below, and
    // the terminal is given back as for any signal that ends the program.
    terminal::DeferEndSignals(true);
    try {
      terminal::Console console(terminal);
      link::ConsoleLinkHost host(console);
      link::Link link(*io, host);
      link.settle = std::chrono::microseconds(ports.settleUs);
      AppState state(console, link);
      state.ports = ports;
      Startup(state);
      RunMainLoop(state);
      const std::vector<std::string> lines = DrawExitScreen(console.Screen());
      console.Flush();
      terminal.Restore();
      // Printed again on the restored terminal, so that they stay in the shell.
      for (const std::string& line : lines) std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    } catch (const terminal::EndRequest& end) {
      io.reset();  // the devices are put back as on a normal exit
      terminal::TerminalGuard::RestoreNow();
      terminal::EndBySignal(end.signal);
    }
    if (const int signal = terminal::EndRequestSignal()) terminal::EndBySignal(signal);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "calcport: %s\n", error.what());
    return 1;
  }
}

}  // namespace calcport::app
