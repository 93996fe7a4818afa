// The Option menu and its three dialogs: change directory, choose the port, save.
#include "app/option_menu.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_screen.h"
#include "config/configuration.h"
#include "config/port_options.h"
#include "platform/files/directory.h"
#include "platform/os/errors.h"
#include "platform/terminal/keys.h"
#include "screen/text_ops.h"

namespace calcport::app {

using namespace screen;
using terminal::TextScreen;

namespace {

constexpr int kItemCount = 4;
constexpr const char* kTitle = "                   O P T I O N                   ";
constexpr const char* kItems[kItemCount] = {
    " Change current directory                    ",
    " Change port                                 ",
    " Save configuration                          ",
    " Return                                      ",
};

constexpr uint8_t kEnter = terminal::ascii::Enter, kEsc = terminal::ascii::Esc,
                  kUp = terminal::scan::Up, kDown = terminal::scan::Down;

// The menu's window, framed and cleared: under a dialog nothing of the items shows beside it.
void OpenMenuWindow(TextScreen& screen) {
  OpenFramedWindow(screen, 15, 8, 65, 13 + kItemCount, kWhite, kBlack);
}

void DrawMenuWindow(TextScreen& screen) {
  OpenMenuWindow(screen);
  screen.EndLine();
  screen.WriteLine(kTitle);
  SetColors(screen, kLightGrey, kBlack);
  screen.EndLine();
  screen.WriteLine(std::string(51, kHorizontal));
}

void DrawItems(TextScreen& screen, int selected) {
  for (int k = 1; k <= kItemCount; ++k) {
    const bool highlighted = k == selected;
    WriteAt(screen, highlighted ? kBlack : kWhite, highlighted ? kGreen : kBlack, 3, k + 5,
            kItems[k - 1]);
  }
}

// What the last action did stands on the rows below the menu window, which the main screen
// leaves empty: where the configuration went, why a directory cannot be entered, the devices
// behind the ports. The whole screen is the current window afterwards.
constexpr int kAnswerColumn = 8, kAnswerTop = 20, kAnswerRows = 5;
constexpr size_t kAnswerWidth = 66;

void ShowAnswer(TextScreen& screen, const std::vector<std::string>& lines, uint8_t colour) {
  screen.SetWindow(1, 1, TextScreen::kColumns, TextScreen::kRows);
  SetColors(screen, kLightGrey, kBlack);
  for (int row = kAnswerTop; row < kAnswerTop + kAnswerRows; ++row) {
    screen.MoveTo(1, row);
    screen.ClearToEndOfLine();
  }
  const size_t shown = std::min(lines.size(), static_cast<size_t>(kAnswerRows));
  for (size_t i = 0; i < shown; ++i) {
    std::string line = lines[i].substr(0, kAnswerWidth);
    // A text longer than the rows ends in a mark, so that it does not read as complete.
    if (i + 1 == shown && shown < lines.size()) line.back() = '~';
    WriteAt(screen, colour, kBlack, kAnswerColumn, kAnswerTop + static_cast<int>(i), line);
  }
}

void ShowAnswer(TextScreen& screen, std::string_view text, uint8_t colour) {
  ShowAnswer(screen, WrapWords(text, kAnswerWidth), colour);
}

// Asks for a new current directory until one can be entered or the line is left empty. It shows
// ShownDirectory: this dialog is the way out of a directory that has been removed, so it must
// open all the same.
void ChangeDirectoryDialog(terminal::Console& console) {
  TextScreen& screen = console.Screen();
  for (;;) {
    OpenFramedWindow(screen, 20, 9, 60, 13, kWhite, kBlue);
    screen.WriteLine("                Change Dir  ");
    screen.EndLine();
    screen.WriteLine(" OLD PATH : " + ShownDirectory());
    screen.Write(" NEW PATH : ");
    const std::string path = console.ReadLine(255);
    if (path.empty()) return;
    try {
      files::ChangeDirectory(path);
      ShowAnswer(screen, "Current directory: " + ShownDirectory(), kLightGrey);
      return;
    } catch (const os::FileError& error) {
      // The dialog comes back with the field empty: the answer keeps what was typed and why it
      // failed.
      ShowAnswer(screen, "Cannot enter " + path + ": " + error.Reason(), kLightRed);
      PlayCue(console, 2);
    }
  }
}

// One row per port under the chooser: the choices that use it, the port, and what stands
// behind it (a long device path shows its end).
std::vector<std::string> DeviceRows(const config::PortOptions& ports) {
  std::vector<std::string> rows;
  auto row = [&rows](const std::string& choices, const std::string& port, std::string device) {
    constexpr size_t kDeviceWidth = kAnswerWidth - 26;
    if (device.size() > kDeviceWidth)
      device = "..." + device.substr(device.size() - (kDeviceWidth - 3));
    std::string text = choices;
    text.resize(10, ' ');
    text += port;
    text.resize(26, ' ');
    rows.push_back(text + device);
  };
  for (size_t i = 0; i < ports.com.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    row(n + " and " + std::to_string(i + 6), "COM" + n, config::DeviceInWords(ports.com[i]));
  }
  row("5", "parallel port", config::DeviceInWords(ports.lpt));
  return rows;
}

void ChoosePortDialog(AppState& state) {
  TextScreen& screen = state.console.Screen();
  ShowAnswer(screen, DeviceRows(state.ports), kLightBlue);
  OpenFramedWindow(screen, 20, 9, 60, 16, kYellow, kBlack);
  SetColors(screen, kWhite, kBlack);
  screen.WriteLine(std::string(" Choose your configuration:(") +
                   static_cast<char>('0' + state.link.PortType) + ")");
  SetColors(screen, kLightBlue, kBlack);
  screen.EndLine();
  // The first five choices drive the two-wire cable; the Graph Link lines say so themselves.
  const auto twoWire = [](std::string line) {
    line.resize(29, ' ');
    return line + "two-wire";
  };
  screen.WriteLine(twoWire("      1 - COM1      2-COM2"));
  screen.WriteLine(twoWire("      3 - COM3      4-COM4"));
  screen.WriteLine(twoWire("      5 - Parallel port   "));
  screen.WriteLine("      6 - COM1 7-COM2 Graph link ");
  screen.WriteLine("      8 - COM3 9-COM4 Graph link ");
  SetColors(screen, kBlack, kBlack);
  const uint8_t key = state.console.ReadKey();
  const bool chosen = key >= '1' && key <= '9';
  if (chosen) state.link.PortType = static_cast<uint8_t>(key - '0');
  const std::string inUse = config::PortInWords(state.link.PortType, state.ports);
  ShowAnswer(screen,
             chosen ? "From the next transfer on: " + inUse : "Port unchanged: " + inUse,
             kLightGrey);
}

void SaveDialog(AppState& state) {
  TextScreen& screen = state.console.Screen();
  try {
    config::SaveConfiguration(state.link, state.StartDirectory);
    ShowAnswer(screen, "Configuration saved in " + config::ConfigurationPath(state.StartDirectory), kLightGrey);
  } catch (const os::FileError& error) {
    ShowAnswer(screen, std::string("Configuration not saved: ") + error.what(), kLightRed);
    PlayCue(state.console, 2);
  }
}

}  // namespace

void OptionMenu(AppState& state, uint8_t menuNumber) {
  TextScreen& screen = state.console.Screen();
  // The menu opens over the bare main screen: the last transfer's summary would show beside it.
  DrawMainScreen(screen);
  int selected = 1;
  for (;;) {
    DrawMenuWindow(screen);
    for (;;) {
      DrawItems(screen, selected);
      uint8_t key = state.console.ReadKey();
      if (key == kUp) --selected;
      if (key == kDown) ++selected;
      if (selected > kItemCount) selected = 1;
      if (selected < 1) selected = kItemCount;
      if (key == kEsc) {
        key = kEnter;
        selected = 0;
      }
      if (key == kEnter) break;
    }
    if (selected == kItemCount) selected = 0;
    if (RunOptionAction(state, static_cast<int16_t>(selected), menuNumber)) return;
  }
}

bool RunOptionAction(AppState& state, int16_t selected, uint8_t menuNumber) {
  if (selected == 0) return true;
  if (menuNumber != kOptionMenu) return false;
  TextScreen& screen = state.console.Screen();
  ShowAnswer(screen, std::vector<std::string>{}, kLightGrey);
  switch (selected) {
    case 1:
      OpenMenuWindow(screen);
      ChangeDirectoryDialog(state.console);
      break;
    case 2:
      OpenMenuWindow(screen);
      ChoosePortDialog(state);
      break;
    case 3: SaveDialog(state); break;
    default: break;
  }
  return false;
}

}  // namespace calcport::app
