// Dialogs run modally: focus order, the default button, Esc, the close mark, hot letters, and
// the loop that waits without polling.
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include "ui/button.h"
#include "ui/commands.h"
#include "ui/palette.h"
#include "ui/static_text.h"
#include "ui/ui_test_support.h"

namespace calcport::ui {
namespace {

using terminal::Key;
using terminal::kAlt;
using terminal::kShift;

// A command of these tests' own, for a button that can be disabled without touching OK, Yes or
// Cancel.
constexpr int kRetry = 141;

// A 40x10 dialog, centred on the 80x25 desktop at (20,7): three buttons on its row 6.
class DialogTest : public testing::UiTest {
 protected:
  // The order of adding is the order Tab follows: OK, Yes, Cancel. OK is the default button and is
  // selected at the end, so each test starts with the focus on it.
  DialogTest() : dialog(Rect{0, 0, 40, 10}, "Settings") {
    ok = dialog.Add(std::make_unique<Button>(Rect{2, 6, 12, 8}, "O~K~", kOk, true));
    yes = dialog.Add(std::make_unique<Button>(Rect{14, 6, 24, 8}, "~Y~es", kYes));
    cancel = dialog.Add(std::make_unique<Button>(Rect{26, 6, 36, 8}, "Cancel", kCancel));
    ok->Select();
  }
  Dialog dialog;
  // Borrowed pointers: the dialog owns the buttons.
  Button *ok, *yes, *cancel;
};

// Keys are pushed in the order listed, and result is the command that the dialog must end with.
struct EndCase {
  const char* name;
  std::vector<terminal::KeyEvent> keys;
  int result;
};

class DialogEnds : public DialogTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DialogEnds, WithTheCommandOfTheButtonChosen) {
  app.DisableCommands({kRetry});
  for (const auto& k : GetParam().keys) term.Push(k);
  EXPECT_EQ(ExecScript(dialog), GetParam().result) << GetParam().name;
  EXPECT_EQ(dialog.Owner(), nullptr) << "the dialog is off the desktop again";
}

using K = terminal::KeyEvent;
// The focus starts on OK. One Tab reaches Yes, and Enter then gives kYes although OK is the
// default: a focused button comes before the default one. Three Tabs come back to OK, and
// Shift+Tab from OK wraps to Cancel. A bare hot letter works here because no input line has the
// focus to take it.
INSTANTIATE_TEST_SUITE_P(
    Dialog, DialogEnds,
    ::testing::Values(
        EndCase{"Enter presses the default button", {K::Of(Key::Enter)}, kOk},
        EndCase{"Esc cancels", {K::Of(Key::Esc)}, kCancel},
        EndCase{"Tab then Space presses the next button", {K::Of(Key::Tab), K::Char(' ')}, kYes},
        EndCase{"Enter presses the focused button", {K::Of(Key::Tab), K::Of(Key::Enter)}, kYes},
        EndCase{"Shift+Tab goes round backwards", {K::Of(Key::Tab, kShift), K::Of(Key::Enter)}, kCancel},
        EndCase{"Tab goes round forwards", {K::Of(Key::Tab), K::Of(Key::Tab), K::Of(Key::Tab), K::Of(Key::Enter)}, kOk},
        EndCase{"Alt and the hot letter", {K::Char('y', kAlt)}, kYes},
        EndCase{"the hot letter alone", {K::Char('k')}, kOk}));

TEST_F(DialogTest, TheFocusedButtonTheDefaultOneAndTheirShadowsHaveTheirColours) {
  // With the focus on Yes the three buttons differ: OK is the default, Yes is focused and Cancel
  // is plain.
  yes->Select();
  ExecScript(dialog);
  const palette::ButtonColours& c = palette::kButton;
  // The dialog is at (20,7); the buttons' faces on screen row 13.
  EXPECT_EQ(Char(20, 7), 0xC9);
  EXPECT_EQ(Attr(20, 7), palette::kGreyWindow.frameActive);
  // The ten characters are centred in the 40 columns from 20: 20 + (40 - 10) / 2 = 35.
  EXPECT_EQ(Text(35, 45, 7), " Settings ");
  EXPECT_EQ(Attr(23, 13), c.isDefault);
  EXPECT_EQ(Attr(38, 13), c.focused);
  EXPECT_EQ(Attr(48, 13), c.normal);
  // A button of 10x2 has a face nine cells wide. The shadow takes the tenth column, and the row
  // below shifted one cell right, which is why the next row is read from column 35.
  EXPECT_EQ(Text(34, 44, 13), "   Yes   \xDC");
  EXPECT_EQ(Attr(37, 13), c.hot);
  EXPECT_EQ(Text(35, 44, 14), std::string(9, '\xDF'));
  EXPECT_EQ(Attr(43, 13), c.shadow);
  // The dialog's own shadow.
  EXPECT_EQ(Attr(60, 8), palette::kShadow);
}

TEST_F(DialogTest, TheCloseMarkCancels) {
  // Column 23 of row 7 is the fourth cell of the dialog's top frame row.
  term.Click(23, 7);
  EXPECT_EQ(ExecScript(dialog), kCancel);
}

TEST_F(DialogTest, AClickOnAButtonPressesItAndLettingGoOffItDoesNot) {
  term.Drag(36, 13, 36, 3);  // pressed on Yes, let go outside the dialog
  term.Click(48, 13);        // Cancel
  EXPECT_EQ(ExecScript(dialog), kCancel);
}

TEST_F(DialogTest, AButtonHeldWhenTheDialogEndsLetsGoOfTheMouse) {
  {
    // Centred, this dialog starts at (25,8), so its button begins at (27,12) and the press at
    // (29,12) lands on it.
    Dialog brief(Rect{0, 0, 30, 8}, "Brief");
    brief.Add(std::make_unique<Button>(Rect{2, 4, 12, 6}, "O~K~", kOk, true));
    term.Mouse(terminal::MouseAction::Press, 29, 12);  // held on the button...
    term.PushKey(Key::Esc);                                // ...while Esc ends the dialog
    EXPECT_EQ(ExecScript(brief), kCancel);
  }
  term.Mouse(terminal::MouseAction::Release, 29, 12);  // reaches no dialog that is gone
  // Enter has to work as usual in the second dialog, which shows that the earlier press left
  // nothing behind.
  term.PushKey(Key::Enter);
  EXPECT_EQ(ExecScript(dialog), kOk);
}

TEST_F(DialogTest, ADisabledButtonIsGreyAndCannotBePressed) {
  Button* retry = dialog.Add(std::make_unique<Button>(Rect{2, 3, 12, 5}, "~R~etry", kRetry));
  app.DisableCommands({kRetry});
  ok->Select();
  term.PushChar('r', kAlt);
  term.Click(6, 10);
  term.PushKey(Key::Esc);
  EXPECT_EQ(ExecScript(dialog), kCancel);
  // The added button begins at screen (22,10), so column 24 is on its face.
  EXPECT_EQ(Attr(24, 10), palette::kButton.disabled);
  (void)retry;
}

TEST_F(DialogTest, ALabelsHotLetterFocusesItsControl) {
  // The title "Cancel" marks no hot letter, so Alt+C can only be answered by the label. It moves
  // the focus and presses nothing; Enter does that.
  dialog.Add(std::make_unique<Label>(Rect{2, 2, 20, 3}, "~C~hoice", cancel));
  ok->Select();
  term.PushChar('c', kAlt);
  term.PushKey(Key::Enter);
  EXPECT_EQ(ExecScript(dialog), kCancel);
}

TEST_F(DialogTest, ResultReachesTheCallerAndTheWindowBehindIsActiveAgain) {
  Window* behind = app.InsertWindow(std::make_unique<Window>(Rect{0, 0, 60, 20}, "Behind"));
  // Enter ends the modal loop, so ExecView can be called directly and its own return value is
  // checked.
  term.PushKey(Key::Enter);
  EXPECT_EQ(app.ExecView(dialog), kOk);
  EXPECT_TRUE(behind->GetState(kFocused));
}

// The third argument of PushKey is a delay in milliseconds on the terminal's clock, so the test
// does not really wait. Two delays of 30000 make 60000, and a loop waking up in between would
// raise the number of polls above 2.
TEST_F(DialogTest, TheLoopSleepsUntilTheNextEventInsteadOfPolling) {
  term.PushKey(Key::Tab, 0, 30000);  // half a minute of nothing, then keys
  term.PushKey(Key::Enter, 0, 30000);
  EXPECT_EQ(app.ExecView(dialog), kYes);
  EXPECT_EQ(term.NowMs(), 60000);
  EXPECT_EQ(term.Polls(), 2) << "one wait per event, however long the wait";
}

}  // namespace
}  // namespace calcport::ui
