// The command line, parsed by CLI11, which also writes the help texts.
#include "cli/command_line.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include <CLI/CLI.hpp>

#include "config/version.h"

namespace calcport::cli {
namespace {

constexpr const char* kDescription =
    "Moves variables between this computer and a TI-82, TI-85 or TI-92 calculator over a link\n"
    "cable. Without a command Calcport starts its full screen: start a send or a receive on the\n"
    "calculator's link menu, and Send (F1) or Receive (F2) here. The port and cable are chosen\n"
    "in the Option menu (F5) and kept in \"link.cfg\" in the directory Calcport was started\n"
    "from. The commands below do one job each without the full screen, for scripts.";

constexpr const char* kFooter =
    "DEV is a serial or ppdev device path, io (direct port access: root, x86 only), wire:PATH\n"
    "(a virtual two-wire cable file) or sim:MODEL (the built-in virtual calculator; as\n"
    "sim:MODEL,look-every=US it looks at its two-wire lines only every US microseconds, as a\n"
    "slow calculator does, and sees a line's release only if it lasts until it looks).\n"
    "Exit status: 0 when everything went, 1 when a transfer failed, was interrupted, timed out or\n"
    "a variable was refused, or a file could not be read; 2 for a usage error.\n"
    "Port types: 1-4 two-wire cable on COM1-COM4, 5 two-wire cable on the parallel port,\n"
    "6-9 Graph Link on COM1-COM4.\n"
    "See calcport(1) for more.\n";

// convert and info use no port and talk to no calculator.
constexpr const char* kFilesFooter =
    "Exit status: 0 when every file was done, 1 when a file could not be read or written, 2 for a\n"
    "usage error.\n"
    "See calcport(1) for more.\n";

void AddTransferOptions(CLI::App& command, CommandLine& line, config::PortArguments& ports) {
  config::AddPortOptions(command, ports);
  command
      .add_option("--port-type", line.portType,
                  "Port and cable 1-9, as in the Option menu (default: link.cfg, else 1)")
      ->type_name("N")
      ->check(CLI::Range(1, 9).description(""));
  command
      .add_option("--timeout", line.timeoutSeconds,
                  "Give up when the calculator has not answered for that long (default: wait)")
      ->type_name("SECONDS")
      ->check(CLI::Validator(
          [](std::string& text) {
            char* end = nullptr;
            const double seconds = std::strtod(text.c_str(), &end);
            const bool good = !text.empty() && *end == '\0' && seconds > 0 && seconds < 1e9;
            return good ? std::string() : "'" + text + "' is not a number of seconds above 0";
          },
          ""));
}

// The name is typed into the same prompt as in the full screen, which takes no control keys.
const CLI::Validator kVariableName(
    [](std::string& name) {
      // An empty line cancels the prompt, so nothing would be sent or written.
      if (name.empty()) return std::string("a variable name cannot be empty");
      for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20)
          return std::string("a variable name cannot hold control characters");
      if (name.size() > 255) return std::string("a variable name has at most 255 characters");
      return std::string();
    },
    "");

void AddName(CLI::App& command, CommandLine& line) {
  command.add_option("--name", line.name, "The variable name of a text file (default: its base name)")
      ->type_name("NAME")
      ->check(kVariableName);
}

void AddQuiet(CLI::App& command, CommandLine& line) {
  command.add_flag("-q,--quiet", line.quiet, "No progress and no summary; errors are still told");
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  config::PortArguments ports;

  CLI::App app(kDescription, "calcport");
  app.footer(kFooter);
  app.set_version_flag("--version", std::string(config::kProgramName) + "\n" + config::kVersionLine,
                       "Show the version and exit");
  app.set_help_flag("-h,--help", "Show this help and exit");
  config::AddPortOptions(app, ports);

  CLI::App* send = app.add_subcommand("send", "Send files to the calculator, one transfer each");
  send->add_option("FILE", line.files, "Packet stream, TI-85, TI-92 or text file")
      ->type_name("FILE")
      ->required();
  AddName(*send, line);
  AddTransferOptions(*send, line, ports);
  AddQuiet(*send, line);

  CLI::App* receive = app.add_subcommand(
      "receive", "Receive what the calculator sends: one file per variable, or a group file");
  receive->add_option("--group", line.group, "Everything into one group file NAME.85G, .82_ or .92_")
      ->type_name("NAME");
  receive->add_option("--dir", line.dir, "Store into DIR (default: the current directory)")
      ->type_name("DIR")
      ->check(CLI::ExistingDirectory.description(""));
  receive->add_flag("--overwrite", line.overwrite,
                    "Replace an earlier file of a received file's name (without it, the earlier "
                    "file is kept as NAME.bak: A.85N as A.85N.bak)");
  AddTransferOptions(*receive, line, ports);
  AddQuiet(*receive, line);

  CLI::App* convert = app.add_subcommand(
      "convert", "Turn TI-92 files and text files into packet-stream files beside them");
  convert->add_option("FILE", line.files, "TI-92 file (.92P .92F .92G .92@) or text file")
      ->type_name("FILE")
      ->required();
  AddName(*convert, line);
  AddQuiet(*convert, line);
  convert->footer(kFilesFooter);

  CLI::App* info = app.add_subcommand(
      "info", "Tell each file's kind and model, and its variables with type and size");
  info->add_option("FILE", line.files, "Any file Calcport sends or writes")
      ->type_name("FILE")
      ->required();
  AddName(*info, line);
  info->add_flag("--json", line.json, "The same as JSON");
  info->footer(kFilesFooter);

  app.require_subcommand(0, 1);
  for (CLI::App* command : {send, receive, convert, info}) command->fallthrough();

  ParsedCommandLine result;
  std::ostringstream out, err;
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return std::string("calcport: ") + error.what() +
           "\nTry 'calcport --help' for more information.\n";
  });
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    result.status = app.exit(error, out, err) == 0 ? 0 : 2;
    result.text = result.status == 0 ? out.str() : err.str();
    return result;
  }

  if (send->parsed()) line.command = Command::kSend;
  if (receive->parsed()) line.command = Command::kReceive;
  if (convert->parsed()) line.command = Command::kConvert;
  if (info->parsed()) line.command = Command::kInfo;
  line.ports = ports.Resolve();
  result.line = std::move(line);
  return result;
}

}  // namespace calcport::cli
