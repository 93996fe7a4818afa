// The full-screen program: terminal set-up, the main loop and the exit screen.
#include "app/full_screen.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/main_loop.h"
#include "app/main_screen.h"
#include "link/link.h"
#include "platform/terminal/console.h"
#include "platform/terminal/ncurses_terminal.h"
#include "platform/terminal/terminal_guard.h"

namespace calcport::app {

int RunFullScreen(const config::PortOptions& ports) {
  // A write to a closed pipe or past the file-size limit fails with its error instead.
  terminal::IgnoreWriteFaultSignals();
  try {
    auto io = config::MakePortIo(ports);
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
