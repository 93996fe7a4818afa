// The whole program: the command line decides between the full screen and a command for scripts.
#include "program/program.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/full_screen.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/link_host.h"
#include "platform/terminal/terminal_guard.h"

namespace calcport::program {
namespace {

void Write(FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

int RunProgram(int argc, char** argv) {
  const cli::ParsedCommandLine parsed =
      cli::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.line) {
    Write(parsed.status == 0 ? stdout : stderr, parsed.text);
    return parsed.status;
  }
  if (parsed.line->command == cli::Command::kFullScreen) return app::RunFullScreen(parsed.line->ports);

  // info reads a few files and may die of a signal as any tool does.
  if (parsed.line->command != cli::Command::kInfo) {
    cli::CatchStopSignals();
    // A write past the file-size limit fails with its error, reported with the file's name.
    terminal::IgnoreWriteFaultSignals();
  }
  const cli::CommandStreams streams{[](std::string_view text) { Write(stdout, text); },
                                    [](std::string_view text) { Write(stderr, text); },
                                    ::isatty(STDERR_FILENO) == 1};
  return cli::RunCommand(*parsed.line, streams);
}

}  // namespace calcport::program
