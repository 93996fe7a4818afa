// Start-up and the main loop.
#include "app/main_loop.h"

#include <algorithm>

#include "app/main_screen.h"
#include "app/option_menu.h"
#include "browser/browser.h"
#include "config/configuration.h"
#include "config/port_options.h"
#include "convert/convert.h"
#include "editor/editor.h"
#include "platform/files/directory.h"
#include "platform/terminal/keys.h"
#include "receive/receive.h"
#include "screen/error_windows.h"
#include "screen/name_prompt.h"
#include "screen/notice.h"
#include "screen/text_ops.h"
#include "screen/transfer_view.h"
#include "send/send.h"

namespace calcport::app {

using namespace screen;
using terminal::TextScreen;
namespace scan = terminal::scan;

namespace {

void WholeScreen(TextScreen& screen) {
  screen.SetWindow(1, 1, TextScreen::kColumns, TextScreen::kRows);
}

// The last transfer's summary sits under the function-key box, in line with it, and above the
// state rows with an empty row between.
constexpr int kResultColumn = 6, kResultRow = 8, kResultLastRow = 21;
constexpr size_t kResultWidth = 72;

void DrawLastResult(TextScreen& screen, const std::vector<std::string>& lines) {
  constexpr size_t kRoom = kResultLastRow - kResultRow + 1;
  for (size_t i = 0; i < lines.size() && i < kRoom; ++i) {
    std::string line = lines[i];
    // A summary longer than the rows ends in a mark, so that it does not read as complete.
    if (i + 1 == kRoom && lines.size() > kRoom) {
      line.resize(std::min(line.size(), kResultWidth - 1));
      line += '~';
    }
    WriteAt(screen, kLightGrey, kBlack, kResultColumn, kResultRow + static_cast<int>(i), line);
  }
}

std::string LinkInWords(const AppState& state) {
  return config::PortInWords(state.link.PortType, state.ports);
}

// What the user learns once a transfer has ended. A failed one keeps the "Transmit Error !"
// window and shows why beside it; the key that closes it goes nowhere else. A send with a
// refusal or a fault says so in a notice; anything else needs no key: the summary waits on the
// main screen.
void ReportTransfer(AppState& state, const TransferView& view, const std::string& directory) {
  terminal::Console& console = state.console;
  const bool failed = state.link.AbortFlag;
  std::string stopped;
  // The key that aborted a transfer is still pending here. A transfer that the program ended
  // has told its observer why; one that ended with neither a key nor a reason was given up on
  // the calculator's side.
  if (failed) {
    if (console.KeyPressed())
      stopped = "The transfer was stopped by a key press.";
    else if (view.Record().faults.empty())
      stopped = "The calculator stopped answering.";
    else
      stopped = "The transfer ended early.";
  }
  state.LastResult =
      SummaryLines(view.Direction(), view.Record(), directory, stopped, kResultWidth);
  const std::vector<std::string> notice =
      SummaryLines(view.Direction(), view.Record(), directory, stopped, kNoticeWidth);
  if (failed) {
    // Whatever the transfer left on the screen (a notice, the receive window) gives way to
    // the error window and the box that says why.
    TextScreen& screen = console.Screen();
    WholeScreen(screen);
    SetColors(screen, kLightGrey, kBlack);
    screen.Clear();
    DrawNoticeBox(console, notice, 15);
    ShowTransmitError(console);
    console.DropPendingKeys();
  } else if (view.Direction() == TransferDirection::kSend &&
             (!view.Record().refused.empty() || !view.Record().faults.empty())) {
    ShowNotice(console, notice);
  }
}

}  // namespace

void Startup(AppState& state) {
  try {
    config::LoadConfiguration(state.link);
  } catch (const os::FileError& error) {
    state.link.UartMode = false;
    state.link.PortType = 1;
    ShowFileError(state.console, error);
  }
  state.StartDirectory = files::CurrentDirectory();
}

// The last byte of what is pending: for an extended key the scan code after the 0, so F1 is
// 0x3B and F10 0x44. Those are also the bytes of ";" and "D", which therefore act as F1 and F10
// (and "<" to "?" as F2 to F5), as they do on DOS.
uint8_t ReadCommandKey(terminal::Console& console) {
  console.WaitKey();
  uint8_t key = console.ReadKey();
  while (console.KeyPressed()) key = console.ReadKey();
  return key;
}

bool IsQuitKey(uint8_t key) { return key == scan::F10 || key == terminal::ascii::Esc; }

void RunSendLoop(AppState& state) {
  // The browser opens again on the file just sent, so that the next one is a key away.
  // Row 25 says how that send went, until the first key.
  std::string sent;
  std::string note;
  for (;;) {
    link::SetupPort(state.link);
    state.TransferName = browser::BrowseFiles(state.console, browser::kSendMode, sent, note);
    state.link.AbortFlag = false;
    if (state.TransferName.empty()) break;
    TransferView view(state.console, TransferDirection::kSend);
    {
      ObserverScope watching(state.link.observer, view);
      send::SendFile(state.link, state.console, state.TransferName);
    }
    sent = state.TransferName;
    ReportTransfer(state, view, files::CurrentDirectory());
    note.clear();
    for (const std::string& line : state.LastResult) note += (note.empty() ? "" : "  ") + line;
  }
}

void RunReceive(AppState& state) {
  link::SetupPort(state.link);
  TextScreen& screen = state.console.Screen();
  // The choice opens over the main screen without the last summary, which would show beside it.
  DrawMainScreen(screen);
  OpenFramedWindow(screen, 28, 10, 52, 14, kWhite, kBlue);
  screen.WriteLine("        RECEIVE        ");
  screen.EndLine();
  screen.WriteLine(" 1 - to Group file     ");
  screen.WriteLine(" 2 - to Individual file");
  state.CommandKey = ReadCommandKey(state.console);
  state.link.AbortFlag = false;
  bool toGroupFile = false;
  if (state.CommandKey == '1' || state.CommandKey == 'g') {
    // The name's window stands alone: drawn over the choice, its frame would run into the
    // choice's bottom edge.
    DrawMainScreen(screen);
    OpenFramedWindow(screen, 30, 11, 50, 14, kWhite, kBlue);
    screen.WriteLine("Group Name ");
    // Esc on the empty line or Enter on an empty name: no receive, no file.
    state.TransferName = ReadName(state.console, 255);
    if (state.TransferName.empty()) return;
    toGroupFile = true;
  } else if (state.CommandKey != '2' && state.CommandKey != 'i') {
    return;
  }
  DrawReceiveHint(screen, LinkInWords(state));
  TransferView view(state.console, TransferDirection::kReceive);
  {
    ObserverScope watching(state.link.observer, view);
    receive::ReceiveVariables(state.link, state.console, state.TransferName, toGroupFile);
  }
  ReportTransfer(state, view, receive::StoreDirectory(state.TransferName, toGroupFile));
}

void RunConvertLoop(AppState& state) {
  // As after a send, the browser opens again on the file just converted (or whose name prompt
  // was cancelled), so that the next one is a key away.
  std::string converted;
  for (;;) {
    state.TransferName = browser::BrowseFiles(state.console, browser::kConvertMode, converted);
    if (state.TransferName.empty()) break;
    convert::ConvertFile(state.console, state.TransferName);
    converted = state.TransferName;
  }
}

void RunCommand(AppState& state, uint8_t key) {
  // A failed file operation or an unusable link device stops the command where it failed; the
  // window tells what happened and the main screen comes back. Files written so far stay.
  try {
    switch (key) {
      case 's': case scan::F1: RunSendLoop(state); break;
      case 'r': case scan::F2: RunReceive(state); break;
      case 'c': case scan::F3: RunConvertLoop(state); break;
      case 'e': case scan::F4: editor::RunEditor(state.console); break;
      case 'u': case scan::F5: OptionMenu(state, kOptionMenu); break;
      default: return;
    }
  } catch (const os::FileError& error) {
    WholeScreen(state.console.Screen());
    ShowFileError(state.console, error);
  } catch (const os::DeviceError& error) {
    WholeScreen(state.console.Screen());
    ShowDeviceError(state.console, error);
  }
  // No key read during a command may end the program.
  state.CommandKey = ' ';
}

void RunMainLoop(AppState& state) {
  for (;;) {
    DrawMainScreen(state.console.Screen());
    DrawLastResult(state.console.Screen(), state.LastResult);
    DrawStateRows(state.console.Screen(), LinkInWords(state), ShownDirectory());
    state.CommandKey = ReadCommandKey(state.console);
    RunCommand(state, state.CommandKey);
    WholeScreen(state.console.Screen());
    if (IsQuitKey(state.CommandKey)) break;
  }
}

}  // namespace calcport::app
