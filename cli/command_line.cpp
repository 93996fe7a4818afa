// The command line, parsed by CLI11, which also writes the help texts.
#include "cli/command_line.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include <CLI/CLI.hpp>

#include "config/version.h"
#include "platform/terminal/text_wrap.h"

namespace calcport::cli {
namespace {

// Kept as one paragraph without line breaks, because make_description wraps it. Each piece ends in
// a space, or the words at the joins would run together.
constexpr const char* kDescription =
    "Moves variables between this computer and a TI-82, TI-85 or TI-92 calculator over a link "
    "cable. Without a command Calcport starts its full screen: start a send or a receive on the "
    "calculator's link menu, and Send (F1) or Receive (F2) here. The port and cable are chosen "
    "in the Option menu (F5) and kept in \"link.cfg\" in the directory Calcport was started "
    "from. The commands below do one job each without the full screen, for scripts.";

// Unlike the description, a footer is printed as it stands: make_footer does not wrap it. Each
// line therefore carries its own line break and must be kept within 80 columns by hand.
constexpr const char* kFooter =
    "DEV is a serial or ppdev device path, io (direct port access: root, x86 only),\n"
    "wire:PATH (a virtual two-wire cable file) or sim:MODEL (the built-in virtual\n"
    "calculator; as sim:MODEL,look-every=US it looks at its two-wire lines only\n"
    "every US microseconds, as a slow calculator does, and sees a line's release\n"
    "only if it lasts until it looks).\n"
    "Results (the files written, the variables sent) go to standard output, one line\n"
    "each or as JSON with --json; progress and messages go to standard error.\n"
    "Exit status: 0 when everything went, 1 when a transfer failed, timed out or a\n"
    "variable was refused, or a file could not be read; 2 for a usage error; 130\n"
    "after SIGINT, 143 after SIGTERM.\n"
    "Port types: 1-4 two-wire cable on COM1-COM4, 5 two-wire cable on the parallel\n"
    "port, 6-9 Graph Link on COM1-COM4 (or --cable two-wire|parallel|graph-link\n"
    "--port N).\n"
    "See calcport(1) for more.\n";

// The examples are appended straight to a footer that ends in a line break, so the leading one
// gives the blank line between them.
constexpr const char* kExamples =
    "\nExamples:\n"
    "  calcport --virtual ti85\n"
    "  calcport receive --cable graph-link --port 2 --group backup --dir ~/calc\n"
    "  calcport send --com1 /dev/ttyUSB0 --timeout 30 game.92p notes.txt\n"
    "  calcport info --json *.85?\n";

constexpr const char* kSendExamples =
    "\nExamples:\n"
    "  calcport send --cable graph-link --port /dev/ttyUSB0 game.92p\n"
    "  calcport send --port-type 5 --name NOTES notes.txt\n"
    "  calcport send --virtual ti85 samples/*.85?\n";

constexpr const char* kReceiveExamples =
    "\nExamples:\n"
    "  calcport receive --cable two-wire --port 2 --dir ~/calc\n"
    "  calcport receive --port-type 7 --group backup --json\n"
    "  calcport receive --virtual ti85 --dir samples\n";

constexpr const char* kConvertExamples =
    "\nExamples:\n"
    "  calcport convert game.92p notes.txt\n"
    "  calcport convert --name NOTES readme.txt\n";

constexpr const char* kInfoExamples =
    "\nExamples:\n"
    "  calcport info backup.85G prog.92_\n"
    "  calcport info --json *\n";

// convert and info use no port and talk to no calculator.
constexpr const char* kFilesFooter =
    "Results go to standard output, messages to standard error.\n"
    "Exit status: 0 when every file was done, 1 when a file could not be read or\n"
    "written, 2 for a usage error.\n"
    "See calcport(1) for more.\n";

// UnknownCommand turns away a first word that is not in this list before CLI11 sees it, so a
// command added with add_subcommand must be entered here too, with the same spelling.
constexpr const char* kCommandNames[] = {"send", "receive", "convert", "info"};

// Help texts that begin with the usage line, and options whose description follows their name
// without the "Excludes:" and "Needs:" notes, which the descriptions say in words, wrapped to
// stay within 80 columns.
class HelpFormatter final : public CLI::Formatter {
 public:
  static constexpr size_t kWidth = 80;

  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    // CLI11 asks for Sub mode when a command's help is printed inside that of its parent. That
    // block keeps the library's layout.
    if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
    return make_usage(app, std::move(name)) + "\n" + make_description(app) + make_positionals(app) +
           make_groups(app, mode) + make_subcommands(app, mode) + "\n" + make_footer(app);
  }
  std::string make_footer(const CLI::App* app) const override { return app->get_footer(); }
  std::string make_description(const CLI::App* app) const override {
    // One column less than the full width, so no line fills the last column of an 80-column
    // terminal.
    return Wrapped(app->get_description(), kWidth - 1) + "\n";
  }
  std::string make_subcommand(const CLI::App* command) const override {
    std::stringstream out;
    // format_help puts the name in the left column and indents the further lines of the
    // description to the right one. The text may thus use only what the left column leaves: 50
    // columns when that is 30.
    CLI::detail::format_help(out, command->get_display_name(true),
                             Wrapped(command->get_description(), kWidth - get_column_width()),
                             get_column_width());
    return out.str();
  }
  std::string make_option_desc(const CLI::Option* option) const override {
    return Wrapped(option->get_description(), kWidth - get_column_width());
  }

 private:
  static std::string Wrapped(const std::string& text, size_t width) {
    std::string lines;
    // Line breaks go between the lines and not after the last, since the callers add their own
    // ending.
    for (const std::string& line : terminal::WrapWords(text, width))
      lines += (lines.empty() ? "" : "\n") + line;
    return lines;
  }
  std::string make_option_opts(const CLI::Option* option) const override {
    std::string text;
    // A text set on the option replaces everything below, the type name and the dots included.
    if (!option->get_option_text().empty()) return " " + option->get_option_text();
    // A flag has type size 0 and shows no value name.
    if (option->get_type_size() != 0 && !option->get_type_name().empty())
      text += " " + get_label(option->get_type_name());
    // Dots mark an option that takes a list without an upper limit. Nothing is added for defaults,
    // required options or relations between options.
    if (option->get_expected_max() >= CLI::detail::expected_max_vector_size) text += " ...";
    return text;
  }
};

// The number of single-byte edits that turn `a` into `b`.
size_t EditDistance(const std::string& a, const std::string& b) {
  // One row of the edit distance table is enough: after round i, row[j] is the distance from the
  // first i bytes of `a` to the first j bytes of `b`. Before the first round that is j insertions.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // The value up and to the left, from the round before; it must be taken before row[0] is
    // overwritten.
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      // The cheapest of dropping a byte of `a`, inserting one of `b`, or going on from the
      // diagonal, which is free when the bytes match. Two swapped letters cost 2: "sned" against
      // "send".
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The first word that stands where a command goes, when it names no command: the arguments are
// read as the program's own options read them, a value behind an option that takes one skipped.
std::optional<std::string> UnknownCommand(const CLI::App& app, const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Behind "--" nothing is an option or a command any more, so the judgement is left to CLI11.
    if (arg == "--") return std::nullopt;
    if (arg.starts_with("-")) {
      // Only an option without "=" can have its value in the next argument; "--name=value" brings
      // it along and needs no lookup. An option unknown to the program itself gives null and skips
      // nothing.
      const CLI::Option* option =
          arg.find('=') == std::string::npos ? app.get_option_no_throw(arg) : nullptr;
      // Without this step, the value of an option placed before the command would be taken for a
      // misspelt command. Flags have size 0 and skip nothing.
      if (option && option->get_type_size_max() > 0) ++i;
      continue;
    }
    // The first plain word decides: what follows a known command, such as file names, belongs to
    // that command and is not looked at.
    for (const char* command : kCommandNames)
      if (arg == command) return std::nullopt;
    return arg;
  }
  return std::nullopt;
}

// Suggests a command at most two edits away, or one that the word begins. "sned" is 2 edits from
// "send" and gets it; "rec" is 4 from "receive" but is its beginning, so it gets that.
std::string UnknownCommandMessage(const std::string& word) {
  std::string message = "calcport: unknown command '" + word + "'";
  const char* nearest = nullptr;
  size_t best = 3;  // more edits than two is another word
  for (const char* command : kCommandNames) {
    const size_t distance = EditDistance(word, command);
    // A single letter is too little to count as the beginning of a command.
    if (distance < best || (std::string_view(command).starts_with(word) && word.size() >= 2)) {
      // The minimum keeps a match by beginning, which may be many edits away, from raising the
      // limit for the commands after it.
      best = std::min(distance, best);
      nearest = command;
    }
  }
  if (nearest) message += std::string(" (did you mean ") + nearest + "?)";
  return message + "\nTry 'calcport --help' for more information.\n";
}

// --cable and --port: a cable and where it is plugged in, in words, as a port type.
const CLI::Validator kCable(
    [](std::string& cable) {
      // CLI11 takes an empty string from a check as success and any other text as the error
      // message. The empty description below keeps the check from adding to the value name in the
      // help.
      return cable == "two-wire" || cable == "parallel" || cable == "graph-link"
                 ? std::string()
                 : "'" + cable + "' is not a cable (two-wire, parallel or graph-link)";
    },
    "");

// `port` is 1 to 4 (COM1 to COM4; 1 alone for the parallel port) or a device for that port,
// which then stands on COM1 or the parallel port. Gives the usage error, if any.
std::string ApplyCable(CommandLine& line, const std::string& cable, const std::string& port) {
  // Only a single digit from 1 to 4 is a number here; longer text is taken as a device. A device,
  // or no port at all, counts as port 1.
  const bool numbered = port.size() == 1 && port[0] >= '1' && port[0] <= '4';
  const int number = numbered ? port[0] - '0' : 1;
  if (cable == "parallel") {
    // The check on --port cannot know which cable was given, so a port of 2 to 4 for the parallel
    // cable is refused only here.
    if (number != 1) return "--port: the parallel cable has one port, 1 (or give its device)";
    line.portType = 5;
    if (!numbered && !port.empty()) line.ports.lpt = port;
    return {};
  }
  // Two-wire cables are types 1 to 4 and Graph Link 6 to 9: "graph-link" with port 2 gives 5 + 2 =
  // 7. With a device the number is 1, so the type is 1 or 6, and both use COM1, where the next
  // line puts the device.
  line.portType = (cable == "graph-link" ? 5 : 0) + number;
  if (!numbered && !port.empty()) line.ports.com[0] = port;
  return {};
}

// Holds the two texts as typed until parsing is over, since only both together, in whatever order
// they came, give a port type.
struct CableArguments {
  std::string cable;
  std::string port;
};

// The options write through these references while CLI11 parses, so the three objects must outlive
// the parse. Send and receive share them, which works because at most one command is accepted.
void AddTransferOptions(CLI::App& command, CommandLine& line, config::PortArguments& ports,
                        CableArguments& cable) {
  config::AddPortOptions(command, ports);
  CLI::Option* portType =
      command
          .add_option("--port-type", line.portType,
                      "Port and cable 1-9, as in the Option menu (default: link.cfg, else 1)")
          ->type_name("N")
          ->check(CLI::Range(1, 9).description(""));
  // Both options end up in line.portType, so giving the two together is a usage error rather than
  // a silent choice.
  CLI::Option* cableOption =
      command
          .add_option("--cable", cable.cable,
                      "two-wire, parallel or graph-link: the cable, in place of --port-type")
          ->type_name("CABLE")
          ->check(kCable)
          ->excludes(portType);
  // ApplyCable runs only when a cable was given, so --port alone would have no effect; needs()
  // turns that into a usage error.
  command
      .add_option("--port", cable.port,
                  "With --cable: COM1-COM4 as 1-4 (default 1), or the device the cable is on")
      ->type_name("N|DEV")
      ->check(CLI::Validator(
          [](std::string& port) {
            if (port.empty()) return std::string("needs 1 to 4 or a device");
            // A lone character that is not 1 to 4, such as "7", is more likely a wrong number than
            // a device.
            return port.size() == 1 && !(port[0] >= '1' && port[0] <= '4')
                       ? "'" + port + "' is not a port 1 to 4 or a device"
                       : std::string();
          },
          ""))
      ->needs(cableOption);
  command
      .add_option("--timeout", line.timeoutSeconds,
                  "Give up when the calculator has not answered for that long (default: wait)")
      ->type_name("SECONDS")
      ->check(CLI::Validator(
          [](std::string& text) {
            char* end = nullptr;
            const double seconds = std::strtod(text.c_str(), &end);
            // The whole text must be a number: "30s" stops at the "s" and fails. "nan" fails the
            // comparison with 0 and "inf" the upper limit.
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
      // The cast matters where char is signed: a byte from 0x80 up, as in accented letters, would
      // be negative there and pass for a control character.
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
  command.add_flag("-q,--quiet", line.quiet,
                   "No progress and no summary; errors and the results are still told");
}

// `what` is the help text, as the JSON holds something different for each command.
void AddJson(CLI::App& command, CommandLine& line, const char* what) {
  command.add_flag("--json", line.json, what);
}

}  // namespace

// The full screen is started without a command word, so it gives an empty string.
const char* CommandName(Command command) {
  switch (command) {
    case Command::kSend: return "send";
    case Command::kReceive: return "receive";
    case Command::kConvert: return "convert";
    case Command::kInfo: return "info";
    case Command::kFullScreen: break;
  }
  return "";
}

// Ends in one of two ways: with `line` filled, or with a text to print. For help and version the
// status is left as it was; a usage error sets it to 2. Nothing is printed here.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  config::PortArguments ports;
  CableArguments cable;

  CLI::App app(kDescription, "calcport");
  // Set before the commands are added, because CLI11 copies the formatter and the help flag to a
  // command when it is created.
  app.formatter(std::make_shared<HelpFormatter>());
  app.footer(std::string(kFooter) + kExamples);
  app.set_version_flag("-V,--version",
                       std::string("calcport ") + config::kVersion + "\n" + config::kProgramName +
                           " " + config::kVersionLine,
                       "Show the version and exit");
  app.set_help_flag("-h,--help", "Show this help and exit");
  // The port options exist on the program and on send and receive, all writing into the same
  // `ports`, so they may stand before or after the command.
  config::AddPortOptions(app, ports);

  CLI::App* send = app.add_subcommand("send", "Send files to the calculator, one transfer each");
  send->add_option("FILE", line.files, "Packet stream, variable or group file of any model, or text file")
      ->type_name("FILE")
      ->required();
  AddName(*send, line);
  AddTransferOptions(*send, line, ports, cable);
  AddQuiet(*send, line);
  AddJson(*send, line, "The variables sent as JSON on standard output");
  send->footer(std::string(kFooter) + kSendExamples);

  CLI::App* receive = app.add_subcommand(
      "receive", "Receive what the calculator sends: one file per variable, or a group file");
  receive->add_option("--group", line.group,
                      "Everything into one group file: NAME.85G, .82_ or .92_, or the model's "
                      "own group file (NAME.8xg, .89g ...)")
      ->type_name("NAME");
  receive
      ->add_option("--dir", line.dir,
                   "Store into DIR, made first if it is missing (default: the current directory)")
      ->type_name("DIR")
      ->check(CLI::Validator(
          [](std::string& dir) { return dir.empty() ? std::string("needs a directory") : std::string(); },
          ""));
  receive->add_flag("--overwrite", line.overwrite,
                    "Replace an earlier file of a received file's name (without it, the earlier "
                    "file is kept as NAME.bak: A.85N as A.85N.bak)");
  AddTransferOptions(*receive, line, ports, cable);
  AddQuiet(*receive, line);
  AddJson(*receive, line, "The files written and the variables received as JSON on standard output");
  receive->footer(std::string(kFooter) + kReceiveExamples);

  CLI::App* convert = app.add_subcommand(
      "convert", "Turn TI-92 files and text files into packet-stream files beside them");
  convert->add_option("FILE", line.files, "TI-92 file (.92P .92F .92G .92@) or text file")
      ->type_name("FILE")
      ->required();
  AddName(*convert, line);
  AddQuiet(*convert, line);
  convert->footer(std::string(kFilesFooter) + kConvertExamples);

  CLI::App* info = app.add_subcommand(
      "info", "Tell each file's kind and model, and its variables with type and size");
  info->add_option("FILE", line.files,
                   "Any file Calcport sends or writes, by name: the kind comes from the extension, "
                   "so standard input is not read")
      ->type_name("FILE")
      ->required();
  AddName(*info, line);
  AddJson(*info, line, "The same as JSON");
  info->footer(std::string(kFilesFooter) + kInfoExamples);

  // No command is allowed too: line.command then keeps its initial value. Two commands in one call
  // are refused.
  app.require_subcommand(0, 1);
  // An option that a command does not know is handed up to the program, so "calcport info
  // --version" works.
  for (CLI::App* command : {send, receive, convert, info}) command->fallthrough();

  ParsedCommandLine result;
  // Comes before the parse, so a misspelt command gets a suggestion instead of CLI11's general
  // complaint, even when --help follows it.
  if (const std::optional<std::string> unknown = UnknownCommand(app, args)) {
    result.status = 2;
    result.text = UnknownCommandMessage(*unknown);
    return result;
  }
  try {
    // CLI11 takes the arguments of this overload last first, as it removes them from the back of
    // the vector.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    std::ostringstream out, err;
    // CLI11 reports help and version as exceptions too, with exit code 0. The streams catch its
    // output; for real errors that text is dropped and the message below is used.
    if (app.exit(error, out, err) == 0) {
      result.text = out.str();
      return result;
    }
    // A usage error of a command points to the help of that command.
    std::string help = "calcport --help";
    // A command counts as parsed as soon as its word is read, so this also holds when the error
    // lies in its own options.
    for (CLI::App* command : {send, receive, convert, info})
      if (command->parsed()) help = "calcport " + command->get_name() + " --help";
    result.status = 2;
    result.text = std::string("calcport: ") + error.what() + "\nTry '" + help +
                  "' for more information.\n";
    return result;
  }

  if (send->parsed()) line.command = Command::kSend;
  if (receive->parsed()) line.command = Command::kReceive;
  if (convert->parsed()) line.command = Command::kConvert;
  if (info->parsed()) line.command = Command::kInfo;
  // Must come before ApplyCable, which writes the --port device into line.ports; the other way
  // round this assignment would wipe it out.
  line.ports = ports.Resolve();
  if (!cable.cable.empty()) {
    const std::string error = ApplyCable(line, cable.cable, cable.port);
    if (!error.empty()) {
      result.status = 2;
      // The command was set above, so the hint can name it; --cable exists only on send and
      // receive.
      result.text = "calcport: " + error + "\nTry 'calcport " + CommandName(line.command) +
                    " --help' for more information.\n";
      return result;
    }
  }
  // Reached only when everything was accepted, so the earlier returns leave result.line untouched.
  result.line = std::move(line);
  return result;
}

}  // namespace calcport::cli
