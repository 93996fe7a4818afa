// The windowing toolkit: a full redraw of a busy desktop, and one key that moves the highlight
// of an open menu.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/terminal/headless_terminal.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/commands.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/input_line.h"
#include "ui/list_viewer.h"
#include "ui/menu_bar.h"
#include "ui/static_text.h"
#include "ui/status_line.h"
#include "ui/window.h"

namespace {

using namespace calcport;
using namespace calcport::ui;
using terminal::Key;
using terminal::KeyEvent;

// All three submenus get their own copy of one list: ten commands numbered 200 to 209, a separator
// and Exit. Exit's Alt+X is the key that the highlight benchmark queues last to finish its run.
std::vector<MenuItem> Menus() {
  std::vector<MenuItem> file;
  for (int i = 0; i < 10; ++i)
    file.push_back(MenuItem::Command("Item ~" + std::to_string(i) + "~", 200 + i,
                                     KeyEvent::Of(Key::F1), "F1"));
  file.push_back(MenuItem::Separator());
  file.push_back(MenuItem::Command("E~x~it", kQuit, KeyEvent::Char('x', terminal::kAlt), "Alt+X"));
  return {MenuItem::Submenu("~F~ile", file), MenuItem::Submenu("~E~dit", file),
          MenuItem::Submenu("~W~indows", file)};
}

// Menu bar, status line, ten overlapping windows of text and a dialog of controls.
struct BusyDesktop {
  // Declared before the application, which is built on a reference to it and so must be destroyed
  // first.
  terminal::HeadlessTerminal term{80, 25};
  Application app{term};
  std::unique_ptr<Dialog> dialog;

  BusyDesktop() {
    app.SetMenuBar(std::make_unique<MenuBar>(Rect{0, 0, 80, 1}, Menus()));
    // Rectangles are given as left, top, right, bottom with the far edges excluded, so rows 24 to
    // 25 mean the last row of 25.
    app.SetStatusLine(std::make_unique<StatusLine>(
        Rect{0, 24, 80, 25},
        std::vector<StatusItem>{{"~F2~ Save", KeyEvent::Of(Key::F2), 132},
                                {"~F10~ Menu", KeyEvent::Of(Key::F10), kMenu}}));
    std::string text;
    // 40 times 27 characters make 1080, more than the 48 by 12 = 576 cells of each window's text
    // area, so the text can fill it.
    for (int i = 0; i < 40; ++i) text += "lorem ipsum dolor sit amet ";
    for (int i = 0; i < 10; ++i) {
      // Each window is shifted three columns and one row from the one before; the tenth starts at
      // 27, 9 and ends at 77, 23, still inside the screen. Numbers run from 1 to 9, and the tenth
      // window gets 1 again.
      auto* w = app.InsertWindow(std::make_unique<Window>(Rect::Sized(i * 3, i, 50, 14),
                                                          "Window " + std::to_string(i), i % 9 + 1));
      w->Add(std::make_unique<StaticText>(Rect{1, 1, 49, 13}, text));
    }
    dialog = std::make_unique<Dialog>(Rect::Sized(20, 5, 40, 14), "Find");
    auto* input = dialog->Add(std::make_unique<InputLine>(Rect{3, 2, 30, 3}, 80));
    input->SetData("text to find");
    dialog->Add(std::make_unique<CheckBoxes>(
        Rect{3, 4, 30, 6}, std::vector<std::string>{"~C~ase sensitive", "~W~hole words only"}));
    auto* list = dialog->Add(std::make_unique<ListBox>(Rect{3, 7, 30, 11}, 2, nullptr));
    list->SetItems({"one", "two", "three", "four", "five", "six", "seven", "eight"});
    dialog->Add(std::make_unique<Button>(Rect{31, 2, 39, 4}, "O~K~", kOk, true));
    dialog->Add(std::make_unique<Button>(Rect{31, 5, 39, 7}, "Cancel", kCancel));
    // The desktop only borrows the dialog; the member keeps ownership, which lets a benchmark take
    // it out again.
    app.GetDesktop().InsertBorrowed(*dialog);
  }
};

void BM_DesktopRedraw(benchmark::State& state) {
  BusyDesktop desk;
  for (auto _ : state) {
    desk.app.Redraw();
    benchmark::DoNotOptimize(desk.app.Cells().At(40, 12));
  }
}
BENCHMARK(BM_DesktopRedraw);

// Each key is handled, the screen drawn afresh and shown, as the loop does for every event.
void BM_MenuHighlightKey(benchmark::State& state) {
  constexpr int kKeys = 1000;
  BusyDesktop desk;
  desk.app.GetDesktop().Remove(desk.dialog.get());
  for (auto _ : state) {
    // Run uses up the queued keys, so each iteration queues them anew, with the clock stopped.
    state.PauseTiming();
    desk.term.Push(KeyEvent::Char('f', terminal::kAlt));
    for (int i = 0; i < kKeys; ++i) desk.term.Push(KeyEvent::Of(Key::Down));
    desk.term.Push(KeyEvent::Of(Key::Esc));
    desk.term.Push(KeyEvent::Of(Key::Esc));
    desk.term.Push(KeyEvent::Char('x', terminal::kAlt));
    state.ResumeTiming();
    desk.app.Run();
  }
  // The four keys that open and close the menu and quit are timed but not counted: 1004 events for
  // 1000 items.
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_MenuHighlightKey)->Unit(benchmark::kMillisecond);

}  // namespace
