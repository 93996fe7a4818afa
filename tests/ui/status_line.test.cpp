// The status line: its keys, a hidden item's key, greyed items and the mouse.
#include "ui/status_line.h"

#include <gtest/gtest.h>

#include "ui/commands.h"
#include "ui/palette.h"
#include "ui/ui_test_support.h"

namespace calcport::ui {
namespace {

using terminal::Key;
using terminal::KeyEvent;
using terminal::MouseAction;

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
  io.Key(Key::F2);
  io.Key(Key::F5, terminal::kCtrl);
  io.Key(Key::F3);
  io.Key(Key::F10);
  RunScript();
  EXPECT_EQ(app.commands, (std::vector<int>{kSave, kMove, kMenuCommand}));
}

TEST_F(StatusLineTest, ItemsAreDrawnWithHotPartsAndTheHiddenOneLeftOut) {
  RunScript();
  EXPECT_EQ(Text(0, 28, 24), " F2 Save  F3 Open  F10 Menu ");
  EXPECT_EQ(Attr(1, 24), palette::kMenu.hot);
  EXPECT_EQ(Attr(4, 24), palette::kMenu.normal);
  EXPECT_EQ(Attr(10, 24), palette::kMenu.disabled);  // F3, greyed
  EXPECT_EQ(Attr(13, 24), palette::kMenu.disabled);
}

TEST_F(StatusLineTest, EnablingACommandUngreysItsItem) {
  app.EnableCommands({kOpenFile});
  RunScript();
  EXPECT_EQ(Attr(10, 24), palette::kMenu.hot);
}

TEST_F(StatusLineTest, AClickRunsTheItemAndLettingGoElsewhereDoesNot) {
  io.Click(5, 24);                          // "Save"
  io.Mouse(MouseAction::Press, 20, 24);     // "Menu" pressed...
  io.Mouse(MouseAction::Drag, 40, 24);
  io.Mouse(MouseAction::Release, 40, 24);   // ...and let go off it
  io.Click(12, 24);                         // "Open", disabled
  RunScript();
  EXPECT_EQ(app.commands, std::vector<int>{kSave});
}

}  // namespace
}  // namespace calcport::ui
