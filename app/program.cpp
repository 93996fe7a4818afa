// The whole program: command line, terminal set-up, the main loop and the exit screen.
#include "app/program.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/main_loop.h"
#include "app/main_screen.h"
#include "app/port_options.h"
#include "link/link.h"
#include "platform/terminal/console.h"
#include "platform/terminal/ncurses_terminal.h"
#include "platform/terminal/terminal_guard.h"

namespace calcport::app {
namespace {

void PrintHelp() {
  std::printf(
      "Usage: calcport [OPTION]...\n"
      "Moves variables between this computer and a TI-82, TI-85 or TI-92 calculator over a\n"
      "link cable. Start a send or a receive on the calculator's link menu, and Send (F1) or\n"
      "Receive (F2) here. The port and cable are chosen in the Option menu (F5) and kept in\n"
      "\"link.cfg\" in the directory Calcport was started from.\n"
      "\n"
      "Options:\n"
      "%s"
      "  --help              show this help and exit\n"
      "  --version           show the version and exit\n",
      PortOptionsHelp().c_str());
}

}  // namespace

int RunProgram(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  PortOptions ports;
  if (auto error = ParsePortOptions(args, ports)) {
    std::fprintf(stderr, "calcport: %s\nTry 'calcport --help' for more information.\n",
                 error->c_str());
    return 2;
  }
  for (const std::string& arg : args) {
    if (arg == "--help") {
      PrintHelp();
      return 0;
    }
    if (arg == "--version") {
      std::printf("%s\n%s\n", kProgramName, kVersionLine);
      return 0;
    }
    std::fprintf(stderr, "calcport: unknown option '%s'\nTry 'calcport --help' for more information.\n",
                 arg.c_str());
    return 2;
  }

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
      AppState state(console, link);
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
