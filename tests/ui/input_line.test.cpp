// Input lines: editing, scrolling past the width, selection and the maximum length.
#include "ui/input_line.h"

#include <gtest/gtest.h>

#include "ui/button.h"
#include "ui/commands.h"
#include "ui/dialog.h"
#include "ui/palette.h"
#include "ui/static_text.h"
#include "ui/ui_test_support.h"

namespace calcport::ui {
namespace {

using terminal::Key;
using terminal::KeyEvent;
using terminal::kShift;
using terminal::MouseAction;

// A 40x8 dialog at (20,8) on the 80x25 desktop; the input line, 12 wide, at its (3,2), that
// is on screen from column 23 of row 10; text from column 24.
class InputLineTest : public testing::UiTest {
 protected:
  InputLineTest() : dialog(Rect{0, 0, 40, 8}, "Find") {
    // The line holds at most 20 characters. Of its 12 columns the outer two are for the arrows,
    // which leaves 10 for text.
    input = dialog.Add(std::make_unique<InputLine>(Rect{3, 2, 15, 3}, 20));
    ok = dialog.Add(std::make_unique<Button>(Rect{3, 5, 13, 7}, "O~K~", kOk, true));
  }
  // The text goes in before the focus, because gaining the focus is what selects it all. A test
  // that needs this selection moves the focus to OK first, so that Select really is a change.
  void Start(const std::string& text) {
    input->SetData(text);
    input->Select();
  }
  Dialog dialog;
  InputLine* input;
  // Besides being the default button, it serves as the place to move the focus away to.
  Button* ok;
};

struct EditCase {
  const char* name;
  std::string initial;
  std::vector<KeyEvent> keys;
  std::string text;
  // Counted in characters from the start of the text: 0 is before the first one.
  int cursor;
};

class InputLineEditing : public InputLineTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(InputLineEditing, GivesTheExpectedTextAndCursor) {
  // Takes the focus off the input line, so that Start gives it back and selects the text.
  ok->Select();
  Start(GetParam().initial);
  for (const auto& k : GetParam().keys) term.Push(k);
  ExecScript(dialog);
  EXPECT_EQ(input->Data(), GetParam().text) << GetParam().name;
  EXPECT_EQ(input->CursorPos(), GetParam().cursor) << GetParam().name;
}

KeyEvent K(Key k, uint8_t mods = 0) { return KeyEvent::Of(k, mods); }
// The cast keeps a char above 127 from turning negative where char is signed.
KeyEvent C(char c) { return KeyEvent::Char(static_cast<uint8_t>(c)); }

// Each case starts with the whole text selected and the cursor at its end. In "*.TXT" Left goes
// from 5 to 4, so 'x' lands before the last T and the cursor ends at 5. With 19 characters only
// '1' still fits, and '2' and '3' are dropped. Overwriting at 20 works because the length does not
// grow. In "abcd" End, Left and Shift+Home select the first three characters, and Del leaves "d".
INSTANTIATE_TEST_SUITE_P(
    InputLine, InputLineEditing,
    ::testing::Values(
        EditCase{"typing replaces the text selected on focus", "*.TXT", {C('a'), C('b')}, "ab", 2},
        EditCase{"an arrow first keeps the text", "*.TXT", {K(Key::Left), C('x')}, "*.TXxT", 5},
        EditCase{"Home then typing inserts at the start", "abc", {K(Key::Home), C('x')}, "xabc", 1},
        EditCase{"End after Home", "abc", {K(Key::Home), K(Key::End), C('x')}, "abcx", 4},
        EditCase{"Backspace deletes left", "abc", {K(Key::End), K(Key::Backspace)}, "ab", 2},
        EditCase{"Backspace at the start does nothing", "abc", {K(Key::Home), K(Key::Backspace)}, "abc", 0},
        EditCase{"Del deletes right", "abc", {K(Key::Home), K(Key::Del)}, "bc", 0},
        EditCase{"Del at the end does nothing", "abc", {K(Key::End), K(Key::Del)}, "abc", 3},
        EditCase{"Backspace on the whole selection empties", "abc", {K(Key::Backspace)}, "", 0},
        EditCase{"Shift+Left selects, typing replaces it", "abcd", {K(Key::End), K(Key::Left, kShift), K(Key::Left, kShift), C('x')}, "abx", 3},
        EditCase{"Shift+Home selects to the start, Del deletes it", "abcd", {K(Key::End), K(Key::Left), K(Key::Home, kShift), K(Key::Del)}, "d", 0},
        EditCase{"Ins overwrites", "abcd", {K(Key::Home), K(Key::Ins), C('x'), C('y')}, "xycd", 2},
        EditCase{"overwrite at the end appends", "ab", {K(Key::End), K(Key::Ins), C('x')}, "abx", 3},
        EditCase{"the maximum length stops typing", "abcdefghijklmnopqrs", {K(Key::End), C('1'), C('2'), C('3')}, "abcdefghijklmnopqrs1", 20},
        EditCase{"overwrite still works at the maximum", "abcdefghijklmnopqrst", {K(Key::Home), K(Key::Ins), C('X')}, "Xbcdefghijklmnopqrst", 1},
        EditCase{"Ctrl+Y clears", "abc", {K(Key::End), KeyEvent::Char('y', terminal::kCtrl)}, "", 0}));

TEST_F(InputLineTest, SetDataCutsToTheMaximumLength) {
  input->SetData(std::string(50, 'a'));
  EXPECT_EQ(input->Data().size(), 20u);
}

TEST_F(InputLineTest, TheTextScrollsPastTheWidthWithArrowsShowingMore) {
  ok->Select();
  Start("");
  term.Type("abcdefghijklmnop");  // 16 characters in 10 visible columns
  ExecScript(dialog);
  const palette::InputColours& c = palette::kInput;
  // The cursor stands at 16, behind the last character, and 10 columns are visible: 16 - 10 = 6.
  EXPECT_EQ(input->FirstPos(), 6);
  // The left arrow shows that text is hidden on that side. The right arrow's cell stays blank, as
  // nothing follows, and the cursor can stand there.
  EXPECT_EQ(Text(23, 35, 10), "\x11ghijklmnop ");
  EXPECT_EQ(Attr(23, 10), c.arrows);
  EXPECT_EQ(Attr(24, 10), c.text);
  ASSERT_TRUE(term.ShownCursor().visible);
  EXPECT_EQ(CursorAt(), (Point{34, 10})) << "after the last character";

  // The same dialog is run a second time and keeps its text. The focus has to leave the line and
  // return for the text to be selected again.
  ok->Select();
  input->Select();  // selects it all again: the cursor at the end
  term.PushKey(Key::Home);
  ExecScript(dialog);
  EXPECT_EQ(input->FirstPos(), 0);
  EXPECT_EQ(Text(23, 35, 10), " abcdefghij\x10");
  EXPECT_EQ(Attr(34, 10), c.arrows);
  EXPECT_EQ(CursorAt(), (Point{24, 10}));
}

TEST_F(InputLineTest, TheSelectionIsDrawnAndOnlyWhileFocused) {
  Start("abc");
  ExecScript(dialog);
  EXPECT_EQ(Attr(24, 10), palette::kInput.selected);
  // Only the focus changes here; the text is the same, so a change of colour at its first
  // character is due to the selection no longer being drawn.
  ok->Select();
  ExecScript(dialog);
  EXPECT_EQ(Attr(24, 10), palette::kInput.text);
}

TEST_F(InputLineTest, TheMouseSetsTheCursorAndDragSelects) {
  Start("abcdef");
  // Column 26 is position 26 - 24 = 2, so typing 'x' gives "abxcdef". The drag from 24 to 26 then
  // selects positions 0 and 1, "ab", and 'y' replaces them.
  term.Click(26, 10);  // on the 'c'
  term.PushChar('x');
  term.Mouse(MouseAction::Press, 24, 10);
  term.Mouse(MouseAction::Drag, 26, 10);
  term.Mouse(MouseAction::Release, 26, 10);
  term.PushChar('y');
  ExecScript(dialog);
  EXPECT_EQ(input->Data(), "yxcdef");
}

// The letter k is the hot letter of OK, but the focused line gets it first. Enter is not taken by
// the line and still presses the default button.
TEST_F(InputLineTest, TypingGoesToTheInputLineNotToHotLettersOfButtons) {
  Start("");
  term.Type("k");
  term.PushKey(Key::Enter);
  EXPECT_EQ(ExecScript(dialog), kOk);
  EXPECT_EQ(input->Data(), "k");
}

TEST_F(InputLineTest, ALabelsHotLetterFocusesTheInputLineAndSelectsItsText) {
  dialog.Add(std::make_unique<Label>(Rect{2, 1, 20, 2}, "~T~ext to find", input));
  input->SetData("old");
  ok->Select();
  term.PushChar('t', terminal::kAlt);
  term.Type("new");
  // The script runs out without a command that ends the dialog, and ExecScript then returns -1.
  // "new" replaces "old" rather than following it, because the hot letter gave the line the focus
  // and so selected its text.
  EXPECT_EQ(ExecScript(dialog), -1);
  EXPECT_EQ(input->Data(), "new");
  // The label starts at screen (22,9) with its text one column further in: the hot T is on 23 and
  // the plain letters begin on 24.
  EXPECT_EQ(Attr(23, 9), palette::kLabel.hot);
  EXPECT_EQ(Attr(24, 9), palette::kLabel.linkFocused) << "a label lights up with its control";
}

TEST_F(InputLineTest, TabGoesRoundTheControlsInOrder) {
  // Added after OK, so Tab reaches it last, although it is drawn above the button: the order of
  // adding counts, not the place on the screen.
  auto* second = dialog.Add(std::make_unique<InputLine>(Rect{3, 3, 15, 4}, 20));
  input->Select();
  term.PushKey(Key::Tab);  // to OK
  term.PushKey(Key::Tab);  // to the second input line
  term.Type("z");
  term.PushKey(Key::Tab);  // round to the first
  term.Type("a");
  ExecScript(dialog);
  EXPECT_EQ(second->Data(), "z");
  EXPECT_EQ(input->Data(), "a");
}

}  // namespace
}  // namespace calcport::ui
