// The status line: its keys, a hidden item's key, greyed items and the mouse.
#include "ui/status_line.h"

#include <gtest/gtest.h>

#include "ui/commands.h"
#include "ui/desktop.h"
#include "ui/menu_bar.h"
#include "ui/palette.h"
#include "ui/ui_test_support.h"
#include "ui/window.h"

namespace calcport::ui {
namespace {

using terminal::Key;
using terminal::KeyEvent;
using terminal::MouseAction;

// Checks that the items of a status line turn keys and clicks into commands, and how they are
// drawn. The fixture puts four items on the bottom row, one without a label and one whose command
// is disabled. Tests queue input, run the application and then read the recorded commands or the
// cells of row 24.
constexpr int kSave = 132, kOpenFile = 131, kMove = 106, kMenuCommand = 103;

class StatusLineTest : public testing::UiTest {
 protected:
  StatusLineTest() {
    app.SetStatusLine(std::make_unique<StatusLine>(
        Rect{0, 24, 80, 25},
        std::vector<StatusItem>{{"~F2~ Save", KeyEvent::Of(Key::F2), kSave},
                                {"~F3~ Open", KeyEvent::Of(Key::F3), kOpenFile},
                                {"", KeyEvent::Of(Key::F5, terminal::kCtrl), kMove},
                                {"~F10~ Menu", KeyEvent::Of(Key::F10), kMenuCommand}}));
    app.DisableCommands({kOpenFile});
  }
};

TEST_F(StatusLineTest, KeysGiveTheirCommandsTheHiddenOneTooAndTheGreyedOneNothing) {
  term.PushKey(Key::F2);
  term.PushKey(Key::F5, terminal::kCtrl);
  term.PushKey(Key::F3);
  term.PushKey(Key::F10);
  RunScript();
  EXPECT_EQ(app.commands, (std::vector<int>{kSave, kMove, kMenuCommand}));
}

// Takes every key it is given.
class KeyEater : public View {
 public:
  // Without this option the view could not be selected and would get no keys to swallow.
  explicit KeyEater(Rect r) : View(r) { options_ |= kSelectable; }
  void Draw(Surface&) override {}
  void HandleEvent(Event& e) override {
    View::HandleEvent(e);
    if (e.type == EventType::Key) e.Clear();
  }
};

// F2 is recorded only if the status line sees it before the focused view, which clears each key it
// gets. Alt+F then opens the menu, so Ctrl+F5 arrives while that is open.
TEST_F(StatusLineTest, ItsKeysComeBeforeTheFocusedViewAndWorkWithAMenuOpen) {
  auto window = std::make_unique<Window>(Rect{0, 0, 40, 10}, "W");
  window->Add(std::make_unique<KeyEater>(Rect{1, 1, 39, 9}))->Select();
  app.InsertWindow(std::move(window));
  app.SetMenuBar(std::make_unique<MenuBar>(
      Rect{0, 0, 80, 1}, std::vector<MenuItem>{MenuItem::Submenu("~F~ile", {MenuItem::Command("~N~ew", 140)})}));
  term.PushKey(Key::F2);
  term.PushChar('f', terminal::kAlt);
  term.PushKey(Key::F5, terminal::kCtrl);
  RunScript();
  EXPECT_EQ(app.commands, (std::vector<int>{kSave, kMove}));
  EXPECT_EQ(app.GetMenuBar()->Selected(), -1);  // the menu closed for the key
}

TEST_F(StatusLineTest, ItemsAreDrawnWithHotPartsAndTheHiddenOneLeftOut) {
  RunScript();
  // Each label has a blank on both sides: Save takes columns 0 to 8, Open 9 to 17 and Menu 18 to
  // 27. The item without a label takes no columns.
  EXPECT_EQ(Text(0, 28, 24), " F2 Save  F3 Open  F10 Menu ");
  EXPECT_EQ(Attr(1, 24), palette::kMenu.hot);
  EXPECT_EQ(Attr(4, 24), palette::kMenu.normal);
  EXPECT_EQ(Attr(10, 24), palette::kMenu.disabled);  // F3, greyed
  // Column 13 is the "O" of Open: a greyed item uses one colour for its hot and its plain part.
  EXPECT_EQ(Attr(13, 24), palette::kMenu.disabled);
}

TEST_F(StatusLineTest, EnablingACommandUngreysItsItem) {
  app.EnableCommands({kOpenFile});
  RunScript();
  EXPECT_EQ(Attr(10, 24), palette::kMenu.hot);
}

// Column 40 is past the last item, so the press on Menu comes to nothing: a command needs the
// release on its item too.
TEST_F(StatusLineTest, AClickRunsTheItemAndLettingGoElsewhereDoesNot) {
  term.Click(5, 24);                          // "Save"
  term.Mouse(MouseAction::Press, 20, 24);     // "Menu" pressed...
  term.Mouse(MouseAction::Drag, 40, 24);
  term.Mouse(MouseAction::Release, 40, 24);   // ...and let go off it
  term.Click(12, 24);                         // "Open", disabled
  RunScript();
  EXPECT_EQ(app.commands, std::vector<int>{kSave});
}

}  // namespace
}  // namespace calcport::ui
