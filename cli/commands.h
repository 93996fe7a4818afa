// The subcommands for scripts: send, receive, convert and info, run without the full screen.
#pragma once

#include <functional>
#include <string_view>

#include "cli/command_line.h"

namespace calcport::cli {

// Where a command writes: `out` its results (info), `err` progress and messages.
struct CommandStreams {
  std::function<void(std::string_view)> out;
  std::function<void(std::string_view)> err;
  bool errIsTerminal = false;
};

// Runs line.command (anything but the full screen) and returns the exit status: 0 when
// everything went, 1 when something failed, 2 for a usage error found only now.
int RunCommand(const CommandLine& line, const CommandStreams& streams);

// info: each file's kind, model and variables, as text or JSON.
int RunInfo(const CommandLine& line, const CommandStreams& streams);

}  // namespace calcport::cli
