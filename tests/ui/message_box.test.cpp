// Message boxes: titles by kind, wrapped and centred text, buttons and their hot letters.
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include "ui/commands.h"
#include "ui/dialog.h"
#include "ui/static_text.h"
#include "ui/ui_test_support.h"

namespace calcport::ui {
namespace {

using terminal::Key;

// Checks message boxes from their parts up to the answer they return. Titles are read from a box
// that is built but not run; layout is read from the screen after a box has run modally; placing
// and wrapping are called as plain functions. The last group runs the complete call and compares
// the command it returns. Each flags value joins one kind with one set of buttons, and keys must
// be queued before a box runs, because running it blocks until it is answered.
class MessageBoxTest : public testing::UiTest {
 protected:
  // The box is destroyed on return, so callers can check only the screen last shown, which the
  // terminal keeps. The command that ended the box is dropped.
  void ExecScriptOf(const std::string& text, uint16_t flags) {
    std::unique_ptr<Dialog> box = MakeMessageBox(text, flags);
    ExecScript(*box);
  }
};

struct TitleCase {
  uint16_t kind;
  const char* title;
};

class MessageBoxTitle : public MessageBoxTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(MessageBoxTitle, ComesFromTheKind) {
  EXPECT_EQ(MakeMessageBox("Text", GetParam().kind | kOkButton)->Title(), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(MessageBox, MessageBoxTitle,
                         ::testing::Values(TitleCase{kError, "Error"}, TitleCase{kWarning, "Warning"},
                                           TitleCase{kInformation, "Information"},
                                           TitleCase{kConfirmation, "Confirm"}));

TEST_F(MessageBoxTest, WrapsAndCentresTheTextAndCentresTheButtons) {
  term.PushKey(Key::Esc);
  ExecScriptOf("NOTES.TXT has been modified. Save it before the window is closed?",
               kInformation | kYesNoCancel);
  // 40 columns wide at column 20; the text, 34 columns wide from column 3, starts on row 2.
  const Point title = Find(" Information ");
  ASSERT_GE(title.y, 0);
  const int top = title.y;
  // "NOTES.TXT ... Save" is 33 columns and "it" would make 36, so the text breaks there. Centring
  // in 34 columns indents the first row by (34 - 33) / 2 = 0 and the second, 31 columns long, by
  // 1.
  EXPECT_EQ(Text(20, 60, top + 2), "\xBA  NOTES.TXT has been modified. Save   \xBA");
  EXPECT_EQ(Text(20, 60, top + 3), "\xBA   it before the window is closed?    \xBA");
  // Three buttons of 10 with gaps of 2 make 34 columns: from column 3 of the box.
  const int row = top + 5;
  EXPECT_EQ(Text(23, 33, row), "   Yes   \xDC");
  EXPECT_EQ(Text(35, 45, row), "   No    \xDC");
  EXPECT_EQ(Text(47, 57, row), " Cancel  \xDC");
}

// A box 40x7 (and its shadow's row) on a desktop of 80x23: centred it takes rows 8 to 15.
TEST(PlaceBeside, GoesBelowOrAboveTheCellsItMustNotCover) {
  struct Case {
    const char* what;
    Rect avoid;
    Point expected;
  };
  // The end of a rectangle is exclusive, so {0, 12, 80, 13} is row 12 alone. With its shadow the
  // box needs 8 rows, and below is preferred: 13 + 8 = 21 fits in 23. Avoiding rows 14 to 19, 20 +
  // 8 = 28 does not fit, so the box goes above at 14 - 8 = 6.
  const Case cases[] = {
      {"rows clear of the centre", {0, 2, 80, 3}, {20, 8}},
      {"a row under the centred box", {0, 12, 80, 13}, {20, 13}},
      {"rows to near the bottom: above them", {0, 14, 80, 20}, {20, 6}},
      {"the row just under the centred box's shadow", {0, 16, 80, 17}, {20, 8}},
      {"the shadow's row counts", {0, 15, 80, 16}, {20, 7}},
      {"no room either side: centred", {0, 1, 80, 22}, {20, 8}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceBeside({80, 23}, {40, 7}, c.avoid), c.expected) << c.what;
}

TEST_F(MessageBoxTest, ShortTextIsOneCentredRow) {
  term.PushKey(Key::Esc);
  ExecScriptOf("Search string not found.", kError | kOkButton);
  const Point text = Find("Search string not found.");
  // The text area starts at column 23, and 24 characters in 34 columns leave 5 on the left, giving
  // 28.
  EXPECT_EQ(text.x, 23 + (34 - 24) / 2);
}

struct WrapCase {
  std::string text;
  int width;
  std::vector<std::string> lines;
};

class WrapTextCases : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTextCases, BreaksAtSpacesWithinTheWidth) {
  EXPECT_EQ(WrapText(GetParam().text, GetParam().width), GetParam().lines) << GetParam().text;
}

// A run of spaces at a break disappears, a word longer than the width is cut, and empty text still
// gives one row. The centring mark is repeated on each row of its paragraph but does not pass the
// newline. "\x03" is a separate literal because the "c" of "centred" would otherwise be read as
// another hex digit.
INSTANTIATE_TEST_SUITE_P(
    StaticText, WrapTextCases,
    ::testing::Values(
        WrapCase{"one two three", 7, {"one two", "three"}},
        WrapCase{"one  two", 3, {"one", "two"}},
        WrapCase{"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        WrapCase{"line\n\nafter", 10, {"line", "", "after"}},
        WrapCase{"\x03" "centred text\nplain", 8, {"\x03" "centred", "\x03" "text", "plain"}},
        WrapCase{"", 5, {""}}));

struct ChoiceCase {
  const char* name;
  uint16_t flags;
  std::vector<terminal::KeyEvent> keys;
  int result;
};

class MessageBoxChoice : public MessageBoxTest, public ::testing::WithParamInterface<ChoiceCase> {};

// Nothing catches ScriptExhausted here, so a box that its keys do not close fails the test.
TEST_P(MessageBoxChoice, ReturnsTheCommandOfTheButton) {
  for (const auto& k : GetParam().keys) term.Push(k);
  EXPECT_EQ(MessageBox(app, "Replace this occurence?", GetParam().flags), GetParam().result)
      << GetParam().name;
}

using K = terminal::KeyEvent;
// In the last case the Enter is needed to end the box: kOk shows that "y" was ignored.
INSTANTIATE_TEST_SUITE_P(
    MessageBox, MessageBoxChoice,
    ::testing::Values(
        ChoiceCase{"Y", kInformation | kYesNoCancel, {K::Char('y')}, kYes},
        ChoiceCase{"n", kInformation | kYesNoCancel, {K::Char('N')}, kNo},
        ChoiceCase{"Enter gives the first button", kInformation | kYesNoCancel, {K::Of(Key::Enter)}, kYes},
        ChoiceCase{"Esc", kInformation | kYesNoCancel, {K::Of(Key::Esc)}, kCancel},
        ChoiceCase{"K on OK", kError | kOkButton, {K::Char('k')}, kOk},
        ChoiceCase{"Tab to Cancel", kConfirmation | kOkCancel, {K::Of(Key::Tab), K::Of(Key::Enter)}, kCancel},
        ChoiceCase{"a letter of no button", kError | kOkButton, {K::Char('y'), K::Of(Key::Enter)}, kOk}));

}  // namespace
}  // namespace calcport::ui
