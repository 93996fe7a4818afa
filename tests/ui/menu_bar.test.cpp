// The menu bar and its boxes, from the keyboard and the mouse.
#include "ui/menu_bar.h"

#include <gtest/gtest.h>

#include "ui/commands.h"
#include "ui/palette.h"
#include "ui/status_line.h"
#include "ui/ui_test_support.h"
#include "ui/window.h"

namespace calcport::ui {
namespace {

using terminal::Key;
using terminal::KeyEvent;
using terminal::kAlt;
using terminal::kShift;
using terminal::MouseAction;

// Drives a menu bar inside a headless application and checks both the commands that come out and
// the cells drawn. The fixture installs three menus, one holding a nested menu, and disables one
// command. A test queues its keys or mouse events first, runs the application until the script is
// used up, and then reads the recorded commands or the last screen shown. Most of the keyboard
// rules are rows of a table played by a single parameterised test; drawing, mouse and queued
// commands have tests of their own.
constexpr int kNew = 130, kOpen = 131, kCut = 120, kPaste = 122, kTileCommand = 125, kZap = 126;

std::vector<MenuItem> TestMenus() {
  return {
      MenuItem::Submenu("~F~ile", {MenuItem::Command("~N~ew", kNew),
                                   MenuItem::Command("~O~pen...", kOpen, KeyEvent::Of(Key::F3), "F3"),
                                   MenuItem::Separator(),
                                   MenuItem::Command("E~x~it", kQuit, KeyEvent::Char('x', kAlt),
                                                     "Alt+X")}),
      MenuItem::Submenu("~E~dit", {MenuItem::Command("Cu~t~", kCut, KeyEvent::Of(Key::Del, kShift),
                                                     "Shift+Del"),
                                   MenuItem::Command("~P~aste", kPaste)}),
      MenuItem::Submenu("~W~indows", {MenuItem::Command("~T~ile", kTileCommand),
                                      MenuItem::Submenu("~M~ore", {MenuItem::Command("~Z~ap", kZap)})}),
  };
}

class MenuBarTest : public testing::UiTest {
 protected:
  MenuBarTest() {
    app.SetMenuBar(std::make_unique<MenuBar>(Rect{0, 0, 80, 1}, TestMenus()));
    // Cut is the one greyed item. The cases on its shortcut, its choice by key or mouse and its
    // colours all depend on this.
    app.DisableCommands({kCut});
  }
  const std::vector<int>& Commands() const { return app.commands; }
  // The whole script is queued before the loop starts, so running out of input is what normally
  // ends it.
  void Play(const std::vector<terminal::InputEvent>& script) {
    for (const auto& e : script) term.Push(e);
    RunScript();
  }
};

// The name is printed when a case fails. The commands must match in number and order, so an empty
// list means that nothing at all reached the application.
struct MenuCase {
  const char* name;
  std::vector<terminal::InputEvent> script;
  std::vector<int> commands;
};

KeyEvent K(Key k, uint8_t mods = 0) { return KeyEvent::Of(k, mods); }
KeyEvent C(char c, uint8_t mods = 0) { return KeyEvent::Char(static_cast<uint8_t>(c), mods); }

class MenuKeys : public MenuBarTest, public ::testing::WithParamInterface<MenuCase> {};

// F10 opens the bar without a command being recorded, so the expected lists hold only what was
// chosen.
TEST_P(MenuKeys, ChooseTheExpectedCommand) {
  Play(GetParam().script);
  EXPECT_EQ(Commands(), GetParam().commands) << GetParam().name;
}

// An opened box starts on its first item. In the wrapping case Alt+F highlights New, the first Up
// goes round to Exit and the second passes the separator to Open. Where a case expects no command
// after Esc, the keys that follow are ones that would choose something if the menu were still
// active. Alt+letter counts the bar and its box as one level for Esc, while F10 and then Down
// makes two.
INSTANTIATE_TEST_SUITE_P(
    MenuBar, MenuKeys,
    ::testing::Values(
        MenuCase{"F10 then Down opens the first menu", {K(Key::F10), K(Key::Down), K(Key::Enter)}, {kNew}},
        MenuCase{"Down moves over the separator", {K(Key::F10), K(Key::Enter), K(Key::Down), K(Key::Down), K(Key::Enter)}, {kQuit}},
        MenuCase{"Up from the first item wraps to the last", {C('f', kAlt), K(Key::Up), K(Key::Up), K(Key::Enter)}, {kOpen}},
        MenuCase{"Left from the first menu wraps to the last", {K(Key::F10), K(Key::Left), K(Key::Down), K(Key::Enter)}, {kTileCommand}},
        MenuCase{"Right with a box open drops the next box", {C('f', kAlt), K(Key::Right), K(Key::Down), K(Key::Enter)}, {kPaste}},
        MenuCase{"a hot letter in a box chooses", {C('f', kAlt), C('o')}, {kOpen}},
        MenuCase{"an upper-case hot letter chooses too", {C('e', kAlt), C('P')}, {kPaste}},
        MenuCase{"Esc closes one level, then the bar", {K(Key::F10), K(Key::Down), K(Key::Esc), K(Key::Right), K(Key::Enter), C('p')}, {kPaste}},
        MenuCase{"Esc twice leaves the menu", {K(Key::F10), K(Key::Down), K(Key::Esc), K(Key::Esc), C('n')}, {}},
        MenuCase{"one Esc leaves a menu dropped by Alt+letter", {C('f', kAlt), K(Key::Esc), K(Key::Enter), C('n')}, {}},
        MenuCase{"one Esc leaves it after moving to another box", {C('f', kAlt), K(Key::Right), K(Key::Esc), K(Key::Enter), C('p')}, {}},
        MenuCase{"a shortcut works while a menu is open", {C('e', kAlt), K(Key::F3)}, {kOpen}},
        MenuCase{"an Alt shortcut works while a menu is open", {K(Key::F10), K(Key::Down), C('x', kAlt)}, {kQuit}},
        MenuCase{"hot letters go down a nested menu", {C('w', kAlt), C('m'), C('z')}, {kZap}},
        MenuCase{"Right opens a nested menu", {C('w', kAlt), K(Key::Down), K(Key::Right), K(Key::Enter)}, {kZap}},
        MenuCase{"Esc closes only the nested menu", {C('w', kAlt), C('m'), K(Key::Esc), K(Key::Up), K(Key::Enter)}, {kTileCommand}},
        MenuCase{"Left closes only the nested menu", {C('w', kAlt), C('m'), K(Key::Left), C('t')}, {kTileCommand}},
        MenuCase{"a shortcut works while the menu is closed", {K(Key::F3)}, {kOpen}},
        MenuCase{"the shortcut of a disabled item does nothing", {K(Key::Del, kShift)}, {}},
        MenuCase{"a disabled item cannot be chosen", {C('e', kAlt), K(Key::Enter), C('t')}, {}}));

// Run is called directly because its return value is the result. If the shortcut failed to quit,
// ScriptExhausted would escape and fail the test.
TEST_F(MenuBarTest, ExitShortcutQuitsTheApplication) {
  term.Push(C('x', kAlt));
  EXPECT_EQ(app.Run(), kQuit);
}

// Each title has a blank on both sides, so File takes columns 0 to 5 and Edit starts at 6. The
// highlight includes the leading blank at column 0, and column 8 is the "d" of Edit, which stays
// normal.
TEST_F(MenuBarTest, TheHighlightAndHotLettersHaveTheirColours) {
  const palette::MenuColours& c = palette::kMenu;
  RunScript();
  EXPECT_EQ(Text(0, 20, 0), " File  Edit  Windows");
  EXPECT_EQ(Attr(1, 0), c.hot);     // the F
  EXPECT_EQ(Attr(2, 0), c.normal);  // the i
  term.Push(K(Key::F10));
  RunScript();
  EXPECT_EQ(Attr(0, 0), c.selected);
  EXPECT_EQ(Attr(1, 0), c.selectedHot);
  EXPECT_EQ(Attr(8, 0), c.normal);
}

TEST_F(MenuBarTest, ABoxShowsItemsShortcutsSeparatorAndGreyedItems) {
  term.Push(C('f', kAlt));
  RunScript();
  // The box starts under "File", one row down, in a single frame.
  EXPECT_EQ(Char(0, 1), 0xDA);
  // The box is 18 columns by 6 rows: four item rows between two frame rows, on rows 1 to 6. That
  // puts its shadow in columns 18 and 19 and on row 7, where the checks below look.
  EXPECT_EQ(Row(2).substr(0, 18), "\xB3 New            \xB3");
  EXPECT_EQ(Row(3).substr(0, 18), "\xB3 Open...     F3 \xB3");
  EXPECT_EQ(Row(4).substr(0, 18), "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4");
  EXPECT_EQ(Row(5).substr(0, 18), "\xB3 Exit     Alt+X \xB3");
  EXPECT_EQ(Attr(1, 2), palette::kMenu.selected);  // the first item is highlighted
  EXPECT_EQ(Attr(2, 2), palette::kMenu.selectedHot);
  EXPECT_EQ(Attr(2, 3), palette::kMenu.hot);
  // The shadow: two columns right, one row down, characters kept.
  EXPECT_EQ(Attr(18, 2), palette::kShadow);
  EXPECT_EQ(Attr(2, 7), palette::kShadow);
  EXPECT_EQ(Char(18, 2), 0xB0);

  term.Push(C('e', kAlt));
  RunScript();
  // Edit's first item is highlighted although it is disabled, so it takes a colour that differs
  // from both the plain highlight and the plain grey.
  const Point cut = Find("Cut");
  ASSERT_GE(cut.x, 0);
  EXPECT_EQ(Attr(cut.x, cut.y), palette::kMenu.selectedDisabled);
  EXPECT_NE(Find("Shift+Del").x, -1);
}

// New is on row 2 and Open on row 3. Dropping the box touches more rows than these, so the list
// expected is that of the last update. The window lies behind the box to show that moving the
// highlight does not repaint what is underneath.
TEST_F(MenuBarTest, MovingTheHighlightChangesOnlyTheTwoRowsInvolved) {
  app.InsertWindow(std::make_unique<Window>(Rect{5, 2, 60, 20}, "Behind the menu"));
  term.Push(C('f', kAlt));
  term.Push(K(Key::Down));
  RunScript();
  EXPECT_EQ(term.ChangedRows(), (std::vector<int>{2, 3}));
}

// The recorder notes a command before passing it on, so kMenu itself comes first in the list.
TEST_F(MenuBarTest, TheMenuCommandOpensTheBar) {
  app.PutEvent(Event::OfCommand(kMenu));
  term.Push(K(Key::Down));
  term.Push(C('n'));
  RunScript();
  EXPECT_EQ(Commands(), (std::vector<int>{kMenu, kNew}));
}

// 150 is already in the queue when New is chosen, so it comes out ahead of kNew once the menu has
// closed. The "n" still reaching the menu shows that 150 did not close it.
TEST_F(MenuBarTest, ACommandThatArrivesWhileTheMenuIsOpenWaitsForItToClose) {
  app.PutEvent(Event::OfCommand(kMenu));
  app.PutEvent(Event::OfCommand(150));
  term.Push(K(Key::Down));
  term.Push(C('n'));
  RunScript();
  EXPECT_EQ(Commands(), (std::vector<int>{kMenu, 150, kNew}));
}

// The choice follows the cell of the release, not that of the press: row 3 of the File box is
// Open.
TEST_F(MenuBarTest, MousePressOpensDragOverItemsReleaseChooses) {
  term.Mouse(MouseAction::Press, 2, 0);      // on "File"
  term.Mouse(MouseAction::Drag, 8, 0);       // over "Edit": its box drops instead
  term.Mouse(MouseAction::Drag, 3, 0);       // back to "File"
  term.Mouse(MouseAction::Drag, 4, 3);       // over "Open..."
  term.Mouse(MouseAction::Release, 4, 3);
  RunScript();
  EXPECT_EQ(Commands(), std::vector<int>{kOpen});
  EXPECT_EQ(Char(0, 1), 0xB0) << "the box closed after the choice";
}

// Letting go on the title itself chooses nothing and keeps the box, so the second click is needed
// to close it.
TEST_F(MenuBarTest, AClickOnTheBarLeavesTheBoxOpenAndAClickOutsideClosesIt) {
  term.Click(8, 0);
  RunScript();
  EXPECT_NE(Find("Paste").x, -1);
  term.Click(60, 12);
  RunScript();
  EXPECT_EQ(Find("Paste").x, -1);
  EXPECT_TRUE(Commands().empty());
}

// The Esc afterwards shows that leaving the menu produces no late command either.
TEST_F(MenuBarTest, ReleasingOnADisabledItemChoosesNothing) {
  term.Mouse(MouseAction::Press, 8, 0);
  term.Mouse(MouseAction::Drag, 8, 2);
  term.Mouse(MouseAction::Release, 8, 2);  // "Cut", disabled
  term.PushKey(Key::Esc);
  RunScript();
  EXPECT_TRUE(Commands().empty());
}

}  // namespace
}  // namespace calcport::ui
