// The Option menu and its three dialogs: change directory, choose the port, save.
#include "app/option_menu.h"

#include <string>

#include "config/configuration.h"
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

void DrawMenuWindow(TextScreen& screen) {
  OpenFramedWindow(screen, 15, 8, 65, 13 + kItemCount, kWhite, kBlack);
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

// The current directory, or why it cannot be had (it may have been removed): this dialog is the
// way out of such a directory, so it must open all the same.
std::string ShownDirectory() {
  try {
    return files::CurrentDirectory();
  } catch (const os::FileError& error) {
    return "(" + error.Reason() + ")";
  }
}

// Asks for a new current directory until one can be entered or the line is left empty.
void ChangeDirectoryDialog(terminal::Console& console) {
  TextScreen& screen = console.Screen();
  for (;;) {
    OpenFramedWindow(screen, 20, 9, 60, 13, kWhite, kBlue);
    screen.WriteLine("                Change Dir  ");
    screen.EndLine();
    screen.WriteLine(" OLD PATH : " + ShownDirectory());
    screen.Write(" NEW PATH : ");
    const std::string path = console.ReadLine(255);
    if (path.empty() || files::TryChangeDirectory(path)) return;
    PlayCue(console, 2);
  }
}

void ChoosePortDialog(AppState& state) {
  TextScreen& screen = state.console.Screen();
  OpenFramedWindow(screen, 20, 9, 60, 16, kYellow, kBlack);
  SetColors(screen, kWhite, kBlack);
  screen.WriteLine(std::string(" Choose your configuration:(") +
                   static_cast<char>('0' + state.link.PortType) + ")");
  SetColors(screen, kLightBlue, kBlack);
  screen.EndLine();
  screen.WriteLine("      1 - COM1      2-COM2");
  screen.WriteLine("      3 - COM3      4-COM4");
  screen.WriteLine("      5 - Parallel port   ");
  screen.WriteLine("      6 - COM1 7-COM2 Graph link ");
  screen.WriteLine("      8 - COM3 9-COM4 Graph link ");
  SetColors(screen, kBlack, kBlack);
  const uint8_t key = state.console.ReadKey();
  if (key >= '1' && key <= '9') state.link.PortType = static_cast<uint8_t>(key - '0');
}

}  // namespace

void OptionMenu(AppState& state, uint8_t menuNumber) {
  TextScreen& screen = state.console.Screen();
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
  switch (selected) {
    case 1: ChangeDirectoryDialog(state.console); break;
    case 2: ChoosePortDialog(state); break;
    case 3: config::SaveConfiguration(state.link, state.StartDirectory); break;
    default: break;
  }
  return false;
}

}  // namespace calcport::app
