// The command line: the full screen with its port options, or one of the subcommands for
// scripts (send, receive, convert, info) with their options.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/port_options.h"

namespace calcport::cli {

enum class Command { kFullScreen, kSend, kReceive, kConvert, kInfo };

struct CommandLine {
  Command command = Command::kFullScreen;
  config::PortOptions ports;
  std::vector<std::string> files;      // send, convert, info
  std::optional<std::string> name;     // --name: the variable name of a text file
  std::optional<std::string> group;    // receive --group NAME: one group file
  std::optional<std::string> dir;      // receive --dir DIR
  bool overwrite = false;              // receive --overwrite: earlier files are not kept
  std::optional<int> portType;         // --port-type 1..9, or what --cable and --port say
  std::optional<double> timeoutSeconds;
  bool quiet = false;
  bool json = false;                   // info, send, receive: the results as JSON
};

// The commands by name, for messages that point to a command's help.
const char* CommandName(Command command);

// What the parse gives: a command line to run, or text to print and the exit status (0 for
// --help and --version on standard output, 2 for a usage error on standard error).
struct ParsedCommandLine {
  std::optional<CommandLine> line;
  int status = 0;
  std::string text;
};

// `args` are the arguments behind the program name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace calcport::cli
