// Check boxes, radio buttons, list boxes with their scroll bar, and input line histories.
#include <gtest/gtest.h>

#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/commands.h"
#include "ui/dialog.h"
#include "ui/history.h"
#include "ui/input_line.h"
#include "ui/list_viewer.h"
#include "ui/palette.h"
#include "ui/scroll_bar.h"
#include "ui/ui_test_support.h"

namespace calcport::ui {
namespace {

using terminal::Key;
using terminal::KeyEvent;
using terminal::kAlt;
using terminal::MouseAction;

// A 40x16 dialog at (20,4) on the 80x25 desktop.
class ControlsTest : public testing::UiTest {
 protected:
  ControlsTest() : dialog(Rect{0, 0, 40, 16}, "Options") {
    ok = dialog.Add(std::make_unique<Button>(Rect{26, 12, 36, 14}, "O~K~", kOk, true));
  }
  // Controls are placed in dialog coordinates, but clicks and screen checks use screen ones: add
  // these two to get from the first to the second.
  static constexpr int kLeft = 20, kTop = 4;
  Dialog dialog;
  // The dialog owns every control added to it. The plain pointers kept by the fixtures stay valid
  // only while the dialog lives.
  Button* ok;
};

// Check boxes at the dialog's (2,2): screen rows 6 and 7 from column 22.
class ClusterTest : public ControlsTest {
 protected:
  ClusterTest() {
    boxes = dialog.Add(std::make_unique<CheckBoxes>(
        Rect{2, 2, 24, 4}, std::vector<std::string>{"~C~ase sensitive", "~W~hole words only"}));
    radios = dialog.Add(std::make_unique<RadioButtons>(
        Rect{2, 5, 24, 8}, std::vector<std::string>{"~F~orward", "~B~ackward", "~E~verywhere"}));
    // Sends the first keys to the check boxes, not to the radio buttons added after them.
    boxes->Select();
  }
  CheckBoxes* boxes;
  RadioButtons* radios;
};

// The box value starts at 0: Space sets bit 0, two Spaces on the next row cancel out, and the
// click sets bit 1, which gives 0b11. The radio value is an index instead of bits: Alt+B makes it
// 1 and Down makes it 2.
TEST_F(ClusterTest, SpaceArrowsHotLettersAndTheMouseSetTheValues) {
  term.PushChar(' ');              // case sensitive on
  term.PushKey(Key::Down);
  term.PushChar(' ');              // whole words on
  term.PushChar(' ');              // and off again
  term.PushChar('b', kAlt);        // backward, from anywhere
  term.PushKey(Key::Down);         // moving onto a radio button turns it on: everywhere
  term.Click(kLeft + 4, kTop + 2 + 1);  // the whole-words box
  ExecScript(dialog);
  EXPECT_EQ(boxes->Value(), 0b11u);
  EXPECT_EQ(radios->Value(), 2u);
}

TEST_F(ClusterTest, APlainHotLetterWorksWhenNoControlTakesText) {
  term.PushChar('w');
  term.PushChar('f');
  ExecScript(dialog);
  EXPECT_EQ(boxes->Value(), 0b10u);
  EXPECT_EQ(radios->Value(), 0u);
  // The radio value is 0 with or without the key, so only the moved focus shows that the letter
  // was handled.
  EXPECT_EQ(dialog.Current(), radios);
}

TEST_F(ClusterTest, ItemsShowTheirMarksAndTheFocusedOneIsHighlighted) {
  boxes->SetValue(0b01);
  radios->SetValue(1);
  ExecScript(dialog);
  // The end column is exclusive: 19 cells from column 2 up to, but not including, column 21.
  EXPECT_EQ(Text(kLeft + 2, kLeft + 21, kTop + 2), " [X] Case sensitive");
  EXPECT_EQ(Text(kLeft + 2, kLeft + 23, kTop + 3), " [ ] Whole words only");
  EXPECT_EQ(Text(kLeft + 2, kLeft + 12, kTop + 6), " (\x07) Backw");
  EXPECT_EQ(Attr(kLeft + 2, kTop + 2), palette::kCluster.focusedItem);
  EXPECT_EQ(Attr(kLeft + 2, kTop + 3), palette::kCluster.normal);
  // The mark takes five cells, so the hot letter W is at column 2 + 5 = 7.
  EXPECT_EQ(Attr(kLeft + 7, kTop + 3), palette::kCluster.hot);
}

// A list of 30 names, 8 rows, at the dialog's (2,2) with its scroll bar in column 20.
class ListBoxTest : public ControlsTest {
 protected:
  ListBoxTest() {
    // The bar comes first because the list box takes a pointer to it.
    bar = dialog.Add(std::make_unique<ScrollBar>(Rect{20, 2, 21, 10}));
    list = dialog.Add(std::make_unique<ListBox>(Rect{2, 2, 20, 10}, 1, bar));
    std::vector<std::string> names;
    // The letters wrap after z25, giving a26 to d29, so a to d each start two names. The
    // letter-search cases depend on c2 and c28.
    for (int i = 0; i < 30; ++i) names.push_back(std::string(1, char('a' + i % 26)) + std::to_string(i));
    list->SetItems(names);
    list->Select();
  }
  ScrollBar* bar;
  ListBox* list;
};

struct ListCase {
  const char* name;
  std::vector<KeyEvent> keys;
  int focused, top;
};

class ListBoxKeys : public ListBoxTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListBoxKeys, MoveTheFocusAndScroll) {
  for (const auto& k : GetParam().keys) term.Push(k);
  ExecScript(dialog);
  EXPECT_EQ(list->Focused(), GetParam().focused) << GetParam().name;
  EXPECT_EQ(list->TopItem(), GetParam().top) << GetParam().name;
  // The bar carries the focused item, not the top one: after End it is at 29 while the top is 22.
  EXPECT_EQ(bar->Value(), GetParam().focused) << GetParam().name;
}

KeyEvent K(Key k, uint8_t mods = 0) { return KeyEvent::Of(k, mods); }

// With 8 rows the list scrolls just far enough to show the focus. PgDn moves 0 to 8, so the top
// becomes 8 - 7 = 1. A second PgDn gives 16 with top 9, and PgUp then returns to 8, which lies
// above the top, so the top becomes 8 too. End gives 29 - 7 = 22. Letters match in either case,
// and one without a match leaves the focus alone.
INSTANTIATE_TEST_SUITE_P(
    ListBox, ListBoxKeys,
    ::testing::Values(
        ListCase{"Down", {K(Key::Down), K(Key::Down)}, 2, 0},
        ListCase{"Up at the top stays", {K(Key::Up)}, 0, 0},
        ListCase{"Down past the last row scrolls by one", {K(Key::End), K(Key::Home), K(Key::PgDn), K(Key::Down)}, 9, 2},
        ListCase{"PgDn moves a page", {K(Key::PgDn)}, 8, 1},
        ListCase{"PgUp back", {K(Key::PgDn), K(Key::PgDn), K(Key::PgUp)}, 8, 8},
        ListCase{"End", {K(Key::End)}, 29, 22},
        ListCase{"Home", {K(Key::End), K(Key::Home)}, 0, 0},
        ListCase{"Ctrl+PgDn", {K(Key::PgDn, terminal::kCtrl)}, 29, 22},
        ListCase{"a letter jumps to the next item with it", {KeyEvent::Char('c')}, 2, 0},
        ListCase{"the same letter again goes on, going round", {KeyEvent::Char('c'), KeyEvent::Char('C')}, 28, 21},
        ListCase{"a letter no item starts with", {KeyEvent::Char('9')}, 0, 0}));

TEST_F(ListBoxTest, TheFocusedItemIsHighlightedAndTheThumbFollows) {
  term.PushKey(Key::End);
  ExecScript(dialog);
  // The last of the 8 rows, dialog row 2 + 7 = 9, shows item 22 + 7 = 29.
  EXPECT_EQ(Text(kLeft + 2, kLeft + 8, kTop + 9), " d29  ");
  EXPECT_EQ(Attr(kLeft + 2, kTop + 9), palette::kList.focused);
  EXPECT_EQ(Attr(kLeft + 2, kTop + 8), palette::kList.normal);
  EXPECT_EQ(Char(kLeft + 20, kTop + 2), 0x1E);
  EXPECT_EQ(Char(kLeft + 20, kTop + 9), 0x1F);
  EXPECT_EQ(Char(kLeft + 20, kTop + 8), 0xFE) << "the thumb at the bottom of the track";
}

TEST_F(ListBoxTest, TheScrollBarMovesTheList) {
  term.Click(kLeft + 20, kTop + 9);  // the down arrow
  term.Click(kLeft + 20, kTop + 9);
  term.Click(kLeft + 20, kTop + 7);  // the track below the thumb: a page
  ExecScript(dialog);
  // Two arrow clicks move the focus by one each. A page on the bar is 7 items, one less than the 8
  // of the PgDn key.
  EXPECT_EQ(list->Focused(), 2 + 7);
  // The thumb position counts from the top of the bar and is read while the script is being built,
  // so the earlier clicks must have been run by then.
  term.Mouse(MouseAction::Press, kLeft + 20, kTop + 2 + bar->ThumbPosition());
  term.Mouse(MouseAction::Drag, kLeft + 20, kTop + 8);  // the thumb dragged to the end
  term.Mouse(MouseAction::Release, kLeft + 20, kTop + 8);
  ExecScript(dialog);
  EXPECT_EQ(list->Focused(), 29);
}

// One wheel notch moves the focus by three. The top stays at 0 throughout, so the clicked row is
// also the item's index: screen row kTop + 4 is list row 2, and kTop + 6 is row 4.
TEST_F(ListBoxTest, WheelAndClickMoveTheFocusAndADoubleClickGivesTheDefault) {
  term.Mouse(MouseAction::WheelDown, kLeft + 5, kTop + 4);
  ExecScript(dialog);
  EXPECT_EQ(list->Focused(), 3);
  term.Click(kLeft + 5, kTop + 4);  // row 2 of the list
  ExecScript(dialog);
  EXPECT_EQ(list->Focused(), 2);
  term.Mouse(MouseAction::DoubleClick, kLeft + 5, kTop + 6);
  EXPECT_EQ(ExecScript(dialog), kOk);
  EXPECT_EQ(list->Focused(), 4);
}

TEST_F(ListBoxTest, AnEmptyListDrawsAndIgnoresKeys) {
  list->SetItems({});
  term.PushKey(Key::Down);
  term.PushKey(Key::End);
  term.PushChar('a');
  ExecScript(dialog);
  // The focus reads 0 even though there is no item 0, so callers must check for an empty list
  // themselves.
  EXPECT_EQ(list->Focused(), 0);
  EXPECT_EQ(Text(kLeft + 2, kLeft + 8, kTop + 2), "      ");
}

TEST_F(ListBoxTest, ItemsGoIntoColumnsDividedByLines) {
  // Three rows by two columns, filled downwards: one, two, three, then four and five. Right
  // therefore adds the row count, 0 + 3 = 3, and the last cell of the second column stays blank.
  auto* wide = dialog.Add(std::make_unique<ListBox>(Rect{22, 2, 38, 5}, 2, nullptr));
  wide->SetItems({"one", "two", "three", "four", "five"});
  term.PushKey(Key::Right);  // to the next column: four
  ExecScript(dialog);
  EXPECT_EQ(wide->Focused(), 3);
  EXPECT_EQ(Text(kLeft + 22, kLeft + 38, kTop + 2), " one   \xB3 four   ");
  EXPECT_EQ(Text(kLeft + 22, kLeft + 38, kTop + 4), " three \xB3        ");
}

// An input line with its history button; a fresh store for every test.
class HistoryTest : public ControlsTest {
 protected:
  HistoryTest() {
    // The field shows 20 cells, and the history button sits directly to its right. The 7 given to
    // the button is the id under which the tests find this line's entries in the store.
    input = dialog.Add(std::make_unique<InputLine>(Rect{3, 2, 23, 3}, 40));
    dialog.Add(std::make_unique<History>(Rect{23, 2, 26, 3}, input, 7, store));
    input->Select();
  }
  HistoryStore store;
  InputLine* input;
};

// Adding "a" again moves it behind "b" instead of storing it twice, and the blank is dropped. Past
// the limit the oldest entries go, so "29" is still the last.
TEST_F(HistoryTest, EntriesAreKeptByIdNewestLastWithoutDuplicatesOrBlanks) {
  store.Add(1, "a");
  store.Add(1, "b");
  store.Add(1, "a");
  store.Add(1, "");
  store.Add(2, "other");
  EXPECT_EQ(store.Entries(1), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(store.Entries(3).empty());
  for (int i = 0; i < 30; ++i) store.Add(4, std::to_string(i));
  EXPECT_EQ(store.Entries(4).size(), HistoryStore::kMaxEntries);
  EXPECT_EQ(store.Entries(4).back(), "29");
}

// Enter in the input line ends the dialog through its default button, OK, while Esc cancels it.
TEST_F(HistoryTest, ADialogEndingWithOkRecordsTheTextAndCancelDoesNot) {
  term.Type("first");
  term.PushKey(Key::Enter);
  ExecScript(dialog);
  term.Type("second");
  term.PushKey(Key::Esc);
  ExecScript(dialog);
  EXPECT_EQ(store.Entries(7), std::vector<std::string>{"first"});
}

// Opening the list records "typed", so it reads typed, newer, older, and two Downs from the top
// reach "older". Enter here picks the entry and doesn't press OK, which is why the store keeps its
// order afterwards.
TEST_F(HistoryTest, DownDropsTheListAndAChoiceReplacesTheText) {
  store.Add(7, "older");
  store.Add(7, "newer");
  input->SetData("typed");
  input->Select();
  term.PushKey(Key::Down);   // opens the list, newest first ("typed" was recorded as the newest)
  term.PushKey(Key::Down);
  term.PushKey(Key::Down);   // "older"
  term.PushKey(Key::Enter);
  ExecScript(dialog);
  EXPECT_EQ(input->Data(), "older");
  EXPECT_EQ(store.Entries(7), (std::vector<std::string>{"older", "newer", "typed"}));
}

TEST_F(HistoryTest, TheButtonOpensTheListAndEscLeavesTheTextAlone) {
  store.Add(7, "entry");
  input->SetData("mine");
  input->Select();
  term.Click(kLeft + 24, kTop + 2);  // the arrow of the button
  // This script ends with the list still open, so its entry can be found on the screen. The next
  // one opens it again and closes it with Esc.
  ExecScript(dialog);
  EXPECT_NE(Find(" entry").x, -1) << "the list is shown";
  EXPECT_EQ(Text(kLeft + 23, kLeft + 26, kTop + 2), "\xDE\x19\xDD");
  term.Click(kLeft + 24, kTop + 2);
  term.PushKey(Key::Esc);
  ExecScript(dialog);
  EXPECT_EQ(input->Data(), "mine");
  EXPECT_EQ(Find(" entry").x, -1);
}

}  // namespace
}  // namespace calcport::ui
