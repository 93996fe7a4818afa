// send, receive and convert on the command line. The senders, the receive and the converter are
// the full screen's own; they draw on a console that nobody sees, whose keys are the text typed
// for them (a variable name). A notice they show is the reason a file failed: it is taken off
// that console and told on standard error.
#include "cli/commands.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "cli/json.h"
#include "cli/link_host.h"
#include "cli/progress.h"
#include "config/configuration.h"
#include "convert/convert.h"
#include "link/link.h"
#include "platform/files/directory.h"
#include "platform/os/errors.h"
#include "platform/terminal/console.h"
#include "platform/terminal/headless_terminal.h"
#include "receive/receive.h"
#include "send/send.h"
#include "send/senders.h"

namespace calcport::cli {
namespace {

using std::string;

// The lines of the notice window that a screen left open, joined into one message.
string NoticeText(const terminal::TextScreen& screen) {
  const terminal::Rect window = screen.Window();
  string text;
  for (int row = window.y1; row <= window.y2; ++row) {
    string line;
    for (int column = window.x1; column <= window.x2; ++column)
      line += static_cast<char>(screen.At(column, row).ch);
    line.erase(0, line.find_first_not_of(' '));
    line.erase(line.find_last_not_of(' ') + 1);
    // A calculator's name may hold any byte; drawn as a glyph on the screen, it would act on the
    // terminal that reads this.
    line = PrintableName(line);
    if (line.empty() || line == "Press a key") continue;
    if (!text.empty()) text += ' ';
    text += line;
  }
  return text.empty() ? "stopped" : text;
}

// A console that nobody sees, with `typed` waiting as keys.
struct HiddenConsole {
  // `enter` ends the typed text with Enter, as a typed name is ended.
  explicit HiddenConsole(const std::optional<string>& typed = std::nullopt, bool enter = true) {
    if (typed) terminal.Type(*typed + (enter ? "\r" : ""));
  }
  terminal::HeadlessTerminal terminal;
  terminal::Console console{terminal};
};

// Changes into a directory for the life of the object.
class DirectoryVisit {
 public:
  explicit DirectoryVisit(const string& directory) {
    if (directory.empty()) return;
    previous_ = files::CurrentDirectory();
    files::ChangeDirectory(directory);
  }
  ~DirectoryVisit() {
    if (previous_) files::TryChangeDirectory(*previous_);
  }
  DirectoryVisit(const DirectoryVisit&) = delete;
  DirectoryVisit& operator=(const DirectoryVisit&) = delete;

 private:
  std::optional<string> previous_;
};

string Plural(size_t count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

string DeviceMessage(const os::DeviceError& error) {
  string message = PrintableName(error.what());
  if (!error.Hint().empty()) message += " (" + PrintableName(error.Hint()) + ")";
  return message;
}

// A usage error found once the command runs, with a pointer to that command's help.
int UsageError(const CommandLine& line, const CommandStreams& streams, const string& message) {
  streams.err("calcport: " + message + "\nTry 'calcport " + CommandName(line.command) +
              " --help' for more information.\n");
  return 2;
}

string JsonString(const string& text) { return json::Bytes(text); }

string JsonVariable(const link::VariableInfo& variable) {
  return "{\"name\":" + JsonString(variable.name) + ",\"type\":" +
         std::to_string(variable.typeCode) + ",\"size\":" + std::to_string(variable.size);
}

// The link, its host and the report of one command that uses the calculator.
class Transfer {
 public:
  Transfer(const CommandLine& line, const CommandStreams& streams)
      : streams_(streams),
        host_(Timeout(line)),
        report_(streams.err, streams.errIsTerminal, line.quiet, [this] { host_.Activity(); }),
        io_(config::MakePortIo(line.ports)),
        watched_(*io_, host_),
        link_(watched_, host_),
        quiet_(line.quiet) {
    link_.observer = &report_;
    link_.settle = std::chrono::microseconds(line.ports.settleUs);
    if (line.portType) {
      link_.PortType = static_cast<uint8_t>(*line.portType);
    } else {
      std::error_code ignored;
      const bool saved = std::filesystem::exists(
          std::filesystem::symlink_status(config::kConfigurationFile, ignored));
      try {
        config::LoadConfiguration(link_);
        // A saved configuration chose the port: a script that fails is told which one, and
        // why, since nothing on its command line says so.
        portNote_ = "port type " + std::to_string(link_.PortType) +
                    (saved ? string(" from ./") + config::kConfigurationFile
                           : string(" by default (no ./") + config::kConfigurationFile + ")") +
                    ": " + config::PortInWords(link_.PortType, line.ports);
      } catch (const os::FileError& error) {
        link_.UartMode = false;
        link_.PortType = 1;
        Error(string(error.what()) + "; using port type 1");
      }
    }
    timeoutSeconds_ = line.timeoutSeconds.value_or(0);
  }

  link::Link& Link() { return link_; }
  ProgressReport& Report() { return report_; }

  // Before each transfer, as the full screen does before each Send and Receive.
  void Start() {
    link_.AbortFlag = false;
    host_.Activity();
    link::SetupPort(link_);
  }

  // After a transfer of `what`: false (with the message told) when it did not go.
  bool Finished(const string& what, const std::optional<string>& notice) {
    report_.EndLine();
    if (host_.Interrupted()) return Failed(what, "interrupted");
    if (host_.TimedOut()) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g", timeoutSeconds_);
      return Failed(what, string("no answer from the calculator for ") + seconds + " s");
    }
    if (notice) return Failed(what, *notice);
    if (link_.AbortFlag) return Failed(what, "the transfer failed");
    return true;
  }

  // A device that failed (it could not be opened, or failed in use), told with the port.
  void DeviceFailed(const os::DeviceError& error) { Failed("", DeviceMessage(error)); }

  // A transfer that threw: the lines are released, the files already closed by the unwinding.
  void Released() {
    report_.EndLine();
    try {
      link::WriteLines(link_, 3);
    } catch (const os::DeviceError&) {
      // The device that failed is the message already.
    }
  }

  void Error(const string& message) {
    report_.EndLine();
    streams_.err("calcport: " + PrintableName(message) + "\n");
    if (!firstError_) firstError_ = PrintableName(message);
  }

  void Summary(const string& text) {
    if (!quiet_) streams_.err(text + "\n");
  }

  // The JSON members that every transfer's result ends with: what was refused and the first
  // error told, or null.
  string JsonEnd() const {
    string text = ",\"refused\":[";
    const auto& refusals = report_.Refusals();
    for (size_t i = 0; i < refusals.size(); ++i) {
      if (i) text += ",";
      text += "{\"name\":" + JsonString(refusals[i].name) + ",\"code\":" +
              std::to_string(refusals[i].code) + ",\"reason\":" +
              JsonString(RefusalReason(refusals[i].code)) + "}";
    }
    return text + "],\"error\":" + (firstError_ ? JsonString(*firstError_) : "null") + "}\n";
  }

 private:
  static std::optional<CommandLineHost::Clock::duration> Timeout(const CommandLine& line) {
    if (!line.timeoutSeconds) return std::nullopt;
    return std::chrono::duration_cast<CommandLineHost::Clock::duration>(
        std::chrono::duration<double>(*line.timeoutSeconds));
  }

  bool Failed(const string& what, const string& why) {
    const bool stopped = host_.Interrupted();
    Error((what.empty() ? why : what + ": " + why) +
          (portNote_.empty() || stopped ? "" : "; " + portNote_));
    return false;
  }

  const CommandStreams& streams_;
  CommandLineHost host_;
  ProgressReport report_;
  std::unique_ptr<ports::PortIo> io_;
  WatchedPorts watched_;
  link::Link link_;
  double timeoutSeconds_ = 0;
  bool quiet_;
  string portNote_;  // which port, when the command line did not say
  std::optional<string> firstError_;
};

// Starts the transfer (the device is opened before anything else, a change of directory
// included) and runs `work` on the hidden console. A notice that waits for a key ends it with
// its text in `notice`; a failed file operation is reported, and gives false.
template <typename Work>
bool RunOnHiddenConsole(Transfer& transfer, HiddenConsole& hidden, std::optional<string>& notice,
                        Work work) {
  try {
    transfer.Start();
    work();
  } catch (const terminal::ScriptExhausted&) {
    notice = NoticeText(hidden.console.Screen());
    transfer.Released();
  } catch (const os::FileError& error) {
    transfer.Released();
    transfer.Error(error.what());
    return false;
  } catch (const os::DeviceError& error) {
    transfer.Released();  // the progress line ended before the device's message
    transfer.DeviceFailed(error);
    return false;
  }
  return true;
}

// The name typed at the prompt: --name, else the file's base name without the control bytes
// that the prompt would not take (or would take as Enter, Backspace or Esc).
std::optional<string> TextName(const CommandLine& line, const string& file) {
  if (line.name) return line.name;
  string name = files::SplitPath(file).base;
  std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  return name;
}

// A text file whose base name leaves nothing to type (".txt") needs --name: an empty name would
// cancel the prompt, and the file would go nowhere.
bool TextFilesHaveNames(const CommandLine& line, const CommandStreams& streams) {
  for (const string& file : line.files) {
    if (send::SendKindOf(file) != send::SendKind::kText || !TextName(line, file)->empty())
      continue;
    UsageError(line, streams,
               PrintableName(file) + ": no variable name in the file's name; give --name NAME");
    return false;
  }
  return true;
}

// send: each variable that went, on standard output as it goes (its name, or at the end all of
// them as JSON with the file each came from).
int RunSend(const CommandLine& line, const CommandStreams& streams) {
  for (const string& file : line.files) {
    if (send::SendKindOf(file) == send::SendKind::kNone)
      return UsageError(line, streams,
                        PrintableName(file) + ": not a kind of file Calcport sends (.82_ .85_ .92_ "
                                              ".85? .92P .92F .92G .92@ .txt)");
  }
  if (!TextFilesHaveNames(line, streams)) return 2;
  Transfer transfer(line, streams);
  std::vector<string> fromFile;  // the file of each variable sent
  const string* current = nullptr;
  transfer.Report().OnResults(
      [&](const link::VariableInfo& variable) {
        fromFile.push_back(*current);
        if (!line.json) streams.out(PrintableName(variable.name) + "\n");
      },
      {});
  bool failed = false;
  for (const string& file : line.files) {
    current = &file;
    const bool text = send::SendKindOf(file) == send::SendKind::kText;
    HiddenConsole hidden(text ? TextName(line, file) : std::nullopt);
    std::optional<string> notice;
    if (!RunOnHiddenConsole(transfer, hidden, notice,
                            [&] { send::SendFile(transfer.Link(), hidden.console, file); })) {
      failed = true;
      break;
    }
    if (!transfer.Finished(file, notice)) {
      failed = true;
      break;
    }
  }
  if (!transfer.Report().Refusals().empty()) failed = true;
  if (line.json) {
    string text = "{\"format\":" + std::to_string(json::kFormat) + ",\"command\":\"send\",\"sent\":[";
    const auto& sent = transfer.Report().Finished();
    for (size_t i = 0; i < sent.size(); ++i)
      text += (i ? "," : "") + JsonVariable(sent[i]) + ",\"file\":" + json::Path(fromFile[i]) + "}";
    streams.out(text + "]" + transfer.JsonEnd());
  }
  transfer.Summary(Plural(transfer.Report().VariablesDone(), "variable") + " sent");
  return failed ? 1 : 0;
}

// The path by which a script finds a file stored in the receive's directory.
string StoredPath(const CommandLine& line, const string& name) {
  if (!line.dir) return name;
  return line.dir->ends_with('/') ? *line.dir + name : *line.dir + "/" + name;
}

// Files of the receive's directory as a JSON array of the paths a script finds them by.
string JsonPaths(const CommandLine& line, const std::vector<string>& names) {
  string text = "[";
  for (size_t i = 0; i < names.size(); ++i) text += (i ? "," : "") + json::Path(StoredPath(line, names[i]));
  return text + "]";
}

// receive: each file written, on standard output as it is stored (its path, or at the end all of
// them as JSON with the variables received).
int RunReceive(const CommandLine& line, const CommandStreams& streams) {
  if (line.group && (line.group->empty() || line.group->find('/') != string::npos))
    return UsageError(line, streams, "--group needs a file name without a directory");
  Transfer transfer(line, streams);
  transfer.Report().OnResults({}, [&](const string& name) {
    if (!line.json) streams.out(PrintableName(StoredPath(line, name)) + "\n");
  });
  HiddenConsole hidden;
  std::optional<string> notice;
  string into;
  receive::ReceiveResult result;
  bool failed = !RunOnHiddenConsole(transfer, hidden, notice, [&] {
    // A directory that is not there yet is made, parents and all, as mkdir -p makes it.
    if (line.dir) {
      std::error_code error;
      std::filesystem::create_directories(*line.dir, error);
      if (error) throw os::FileError(*line.dir, error.message());
    }
    DirectoryVisit visit(line.dir.value_or(""));
    into = line.dir.value_or(files::CurrentDirectory());
    result = receive::ReceiveVariables(transfer.Link(), hidden.console, line.group.value_or(""),
                                       line.group.has_value(),
                                       line.overwrite ? files::Earlier::kReplaced
                                                      : files::Earlier::kKept);
  });
  if (!failed && !transfer.Finished("receive", notice)) failed = true;
  // The full screen tells of it and goes on; a script must not take noise or another machine for
  // a transfer that went. Every other receive that ends with nothing was stopped or failed.
  if (!failed && result.unknownMachineId) {
    char id[8];
    std::snprintf(id, sizeof id, "0x%02X", *result.unknownMachineId);
    transfer.Error(string("receive: nothing received: the first packet came from machine id ") +
                   id + ", no calculator of the link port");
    failed = true;
  }
  if (!transfer.Report().Refusals().empty()) failed = true;
  if (line.json) {
    string text = "{\"format\":" + std::to_string(json::kFormat) +
                  ",\"command\":\"receive\",\"directory\":" + json::Path(line.dir.value_or(".")) +
                  ",\"files\":" + JsonPaths(line, transfer.Report().FilesStored()) +
                  ",\"kept\":" + JsonPaths(line, transfer.Report().EarlierFilesKept()) +
                  ",\"variables\":[";
    const auto& received = transfer.Report().Finished();
    for (size_t i = 0; i < received.size(); ++i) text += (i ? "," : "") + JsonVariable(received[i]) + "}";
    streams.out(text + "]" + transfer.JsonEnd());
  }
  string kept;
  for (const string& name : transfer.Report().EarlierFilesKept())
    kept += (kept.empty() ? "; earlier files kept as " : ", ") + PrintableName(name);
  transfer.Summary(Plural(transfer.Report().VariablesDone(), "variable") + " received into " +
                   PrintableName(into.empty() ? line.dir.value_or(".") : into) +
                   (result.keptPartFile.empty()
                        ? ""
                        : "; the group was cut short, what arrived is in " +
                              PrintableName(result.keptPartFile)) +
                   kept);
  return failed ? 1 : 0;
}

bool Convertible(const string& file) {
  switch (send::SendKindOf(file)) {
    case send::SendKind::kTi92Indexed:
    case send::SendKind::kTi92Record:
    case send::SendKind::kText: return true;
    default: return false;
  }
}

int RunConvert(const CommandLine& line, const CommandStreams& streams) {
  for (const string& file : line.files) {
    if (!Convertible(file))
      return UsageError(line, streams,
                        PrintableName(file) + ": not a kind of file Calcport converts (.92P .92F "
                                              ".92G .92@ .txt)");
  }
  if (!TextFilesHaveNames(line, streams)) return 2;
  size_t converted = 0;
  bool failed = false;
  for (const string& file : line.files) {
    // A signal is seen between two files: a conversion runs to its end or removes its output.
    if (StopSignalled()) {
      streams.err("calcport: " + PrintableName(file) + ": interrupted\n");
      return 1;
    }
    const files::PathParts parts = files::SplitPath(file);
    const bool text = send::SendKindOf(file) == send::SendKind::kText;
    const string output = parts.directory + parts.base + ".92_";
    const std::optional<string> name = text ? TextName(line, file) : std::nullopt;
    // An earlier output is replaced, as by any command that writes a file. The converter asks
    // first, as its last question; so a run that stops at that question runs again with "y"
    // for an answer. (Typed ahead, the "y" would close a notice instead, and a refused file would
    // pass for converted.)
    std::optional<string> failure;
    for (const bool replace : {false, true}) {
      std::optional<string> typed = name ? std::optional<string>(*name + "\r") : std::nullopt;
      if (replace) typed = typed.value_or("") + "y";
      HiddenConsole hidden(typed, false);
      try {
        // The output goes beside the input, as after picking the file in the browser.
        DirectoryVisit visit(parts.directory);
        convert::ConvertFile(hidden.console, parts.base + parts.extension);
        failure.reset();
        break;
      } catch (const terminal::ScriptExhausted&) {
        const string notice = NoticeText(hidden.console.Screen());
        failure = file + ": " + notice;
        if (notice != PrintableName(convert::ReplaceQuestion(parts.base + ".92_"))) break;
      } catch (const os::FileError& error) {
        failure = error.what();
        break;
      }
    }
    if (failure) {
      streams.err("calcport: " + PrintableName(*failure) + "\n");
      failed = true;
      continue;
    }
    ++converted;
    streams.out(PrintableName(output) + "\n");  // the file written, for a script
  }
  if (!line.quiet) streams.err(Plural(converted, "file") + " converted\n");
  return failed ? 1 : 0;
}

}  // namespace

namespace {

int Run(const CommandLine& line, const CommandStreams& streams) {
  try {
    switch (line.command) {
      case Command::kSend: return RunSend(line, streams);
      case Command::kReceive: return RunReceive(line, streams);
      case Command::kConvert: return RunConvert(line, streams);
      case Command::kInfo: return RunInfo(line, streams);
      case Command::kFullScreen: break;
    }
  } catch (const os::DeviceError& error) {
    streams.err("calcport: " + DeviceMessage(error) + "\n");
    return 1;
  } catch (const os::FileError& error) {
    streams.err("calcport: " + PrintableName(error.what()) + "\n");
    return 1;
  }
  return 2;
}

}  // namespace

int RunCommand(const CommandLine& line, const CommandStreams& streams) {
  const int status = Run(line, streams);
  // A command that a signal stopped ends as the shell expects of one the signal ended (130 for
  // SIGINT, 143 for SIGTERM), once it has released the lines and closed its files.
  if (StopSignalled()) return 128 + StopSignal();
  return status;
}

}  // namespace calcport::cli
