// Start-up and the main loop.
#include "app/main_loop.h"

#include "app/configuration.h"
#include "app/error_windows.h"
#include "app/main_screen.h"
#include "app/option_menu.h"
#include "browser/browser.h"
#include "convert/convert.h"
#include "editor/editor.h"
#include "platform/files/directory.h"
#include "receive/receive.h"
#include "screen/text_ops.h"
#include "send/send.h"

namespace calcport::app {

using namespace screen;
using terminal::TextScreen;

namespace {

void WholeScreen(TextScreen& screen) {
  screen.SetWindow(1, 1, TextScreen::kColumns, TextScreen::kRows);
}

}  // namespace

void Startup(AppState& state) {
  try {
    LoadConfiguration(state);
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

bool IsQuitKey(uint8_t key) { return key == 0x44 || key == 0x1B; }

void RunSendLoop(AppState& state) {
  do {
    link::SetupPort(state.link);
    state.TransferName = browser::BrowseFiles(state.console, browser::kSendMode);
    state.link.AbortFlag = false;
    if (!state.TransferName.empty())
      send::SendFile(state.link, state.console, state.TransferName);
    if (state.link.AbortFlag) ShowTransmitError(state.console);
  } while (!state.TransferName.empty());
}

void RunReceive(AppState& state) {
  link::SetupPort(state.link);
  TextScreen& screen = state.console.Screen();
  OpenFramedWindow(screen, 28, 10, 52, 14, kWhite, kBlue);
  screen.WriteLine("        RECEIVE        ");
  screen.EndLine();
  screen.WriteLine(" 1 - to Group file     ");
  screen.WriteLine(" 2 - to Individual file");
  state.CommandKey = ReadCommandKey(state.console);
  state.link.AbortFlag = false;
  if (state.CommandKey == '1' || state.CommandKey == 'g') {
    OpenFramedWindow(screen, 30, 11, 50, 14, kWhite, kBlue);
    screen.WriteLine("Group Name ");
    state.TransferName = state.console.ReadLine(255);
    receive::ReceiveVariables(state.link, state.console, state.TransferName, true);
  } else if (state.CommandKey == '2' || state.CommandKey == 'i') {
    receive::ReceiveVariables(state.link, state.console, state.TransferName, false);
  }
  if (state.link.AbortFlag) ShowTransmitError(state.console);
}

void RunConvertLoop(AppState& state) {
  for (;;) {
    state.TransferName = browser::BrowseFiles(state.console, browser::kConvertMode);
    if (state.TransferName.empty()) break;
    convert::ConvertFile(state.console, state.TransferName);
  }
}

void RunCommand(AppState& state, uint8_t key) {
  // A failed file operation or an unusable link device stops the command where it failed; the
  // window tells what happened and the main screen comes back. Files written so far stay.
  try {
    switch (key) {
      case 's': case 0x3B: RunSendLoop(state); break;
      case 'r': case 0x3C: RunReceive(state); break;
      case 'c': case 0x3D: RunConvertLoop(state); break;
      case 'e': case 0x3E: editor::RunEditor(state.console); break;
      case 'u': case 0x3F: OptionMenu(state, kOptionMenu); break;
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
    state.CommandKey = ReadCommandKey(state.console);
    RunCommand(state, state.CommandKey);
    WholeScreen(state.console.Screen());
    if (IsQuitKey(state.CommandKey)) break;
  }
}

}  // namespace calcport::app
