// Windows: frames, moving and resizing by mouse and keyboard, zoom, closing, the terminal's size.
#include "ui/window.h"

#include <gtest/gtest.h>

#include "ui/commands.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/frame.h"
#include "ui/menu_bar.h"
#include "ui/palette.h"
#include "ui/scroll_bar.h"
#include "ui/status_line.h"
#include "ui/ui_test_support.h"

namespace calcport::ui {
namespace {

using terminal::Key;
using terminal::kShift;
using terminal::MouseAction;

// A window content that can refuse to be closed, as an editor with unsaved text does.
class Refusing : public View {
 public:
  explicit Refusing(Rect r) : View(r) {}
  bool refuse = true;
  int asked = 0;
  void Draw(Surface&) override {}
  bool Valid(int command) override {
    if (command == kClose || command == kQuit) ++asked;
    return !refuse;
  }
};

// The desktop is rows 1 to 23 of the screen, between a menu bar and a status line.
class WindowTest : public testing::UiTest {
 protected:
  WindowTest() {
    app.SetMenuBar(std::make_unique<MenuBar>(Rect{0, 0, 80, 1}, std::vector<MenuItem>{}));
    app.SetStatusLine(std::make_unique<StatusLine>(Rect{0, 24, 80, 25}, std::vector<StatusItem>{}));
  }
  Window* Open(Rect bounds, const std::string& title, int number = 0) {
    return app.InsertWindow(std::make_unique<Window>(bounds, title, number));
  }
  // Screen bounds of a window (the desktop starts on row 1).
  static Rect OnScreen(const Window* w) { return w->Bounds().Moved(0, 1); }
};

TEST_F(WindowTest, TheActiveWindowHasADoubleFrameMarksAndTheOthersASingleOne) {
  Window* back = Open({0, 0, 30, 10}, "Back", 1);
  Window* front = Open({10, 4, 50, 14}, "Front", 2);
  RunScript();
  // Front window on screen from (10,5) to (49,14).
  EXPECT_EQ(Char(10, 5), 0xC9);
  EXPECT_EQ(Char(49, 14), 0xD9) << "the resize corner";
  EXPECT_EQ(Text(12, 15, 5), "[\xFE]");
  EXPECT_EQ(Attr(13, 5), palette::kBlueWindow.icons);
  EXPECT_EQ(Text(45, 48, 5), "[\x18]");
  EXPECT_EQ(Char(43, 5), '2');
  EXPECT_EQ(Text(26, 33, 5), " Front ");
  EXPECT_EQ(Attr(10, 5), palette::kBlueWindow.frameActive);
  // The back window: single frame, no marks, passive colour; its number still shows.
  EXPECT_EQ(Char(0, 1), 0xDA);
  EXPECT_EQ(Char(2, 1), 0xC4);
  EXPECT_EQ(Attr(0, 1), palette::kBlueWindow.framePassive);
  EXPECT_EQ(Char(27, 1), '1');
  // The front window's shadow falls on the desktop, characters kept.
  EXPECT_EQ(CellAt(50, 6), (terminal::Cell{0xB0, palette::kShadow}));
  EXPECT_EQ(CellAt(13, 15), (terminal::Cell{0xB0, palette::kShadow}));

  term.Click(5, 3);  // into the back window
  RunScript();
  EXPECT_TRUE(back->GetState(kFocused));
  EXPECT_FALSE(front->GetState(kFocused));
  EXPECT_EQ(Char(0, 1), 0xC9);
  EXPECT_EQ(Char(35, 5), 0xC4) << "the old front window is behind and inactive";
  EXPECT_EQ(Char(49, 5), 0xBF);
}

TEST_F(WindowTest, DraggingTheTitleMovesAndTheCornerResizes) {
  Window* w = Open({10, 4, 40, 14}, "W");
  term.Drag(20, 5, 25, 8);  // title row on screen is 5
  RunScript();
  EXPECT_EQ(w->Bounds(), (Rect{15, 7, 45, 17}));
  term.Drag(44, 17, 54, 20);  // the lower-right corner
  RunScript();
  EXPECT_EQ(w->Bounds(), (Rect{15, 7, 55, 20}));
  term.Drag(54, 20, 0, 0);  // far up and left: the minimum size holds
  RunScript();
  EXPECT_EQ(w->Bounds().Size(), Window::kMinimumSize);
  term.Drag(20, 8, 70, 30);  // the title stays on the desktop
  RunScript();
  EXPECT_EQ(w->Bounds().y1, 22);
}

TEST_F(WindowTest, SizeMoveByKeyboardMovesWithArrowsAndResizesWithShiftArrows) {
  Window* w = Open({10, 4, 40, 14}, "W");
  app.PutEvent(Event::OfCommand(kResize));
  for (Key k : {Key::Right, Key::Right, Key::Down, Key::Left}) term.PushKey(k);
  for (Key k : {Key::Right, Key::Right, Key::Down}) term.PushKey(k, kShift);
  term.PushKey(Key::Enter);
  term.PushKey(Key::Right);  // after Enter, an arrow no longer moves the window
  RunScript();
  EXPECT_EQ(w->Bounds(), (Rect{11, 5, 43, 16}));
  EXPECT_FALSE(w->GetState(kDragging));
}

TEST_F(WindowTest, ZoomFillsTheDesktopAndGoesBack) {
  Window* w = Open({10, 4, 40, 14}, "W");
  app.PutEvent(Event::OfCommand(kZoom));
  RunScript();
  EXPECT_EQ(w->Bounds(), (Rect{0, 0, 80, 23}));
  EXPECT_EQ(Text(75, 78, 1), "[\x12]");
  term.Click(76, 1);  // the zoom mark
  RunScript();
  EXPECT_EQ(w->Bounds(), (Rect{10, 4, 40, 14}));
  term.Mouse(MouseAction::DoubleClick, 20, 5);  // a double click on the title zooms too
  RunScript();
  EXPECT_TRUE(w->Zoomed());
}

TEST_F(WindowTest, TheCloseMarkAsksTheContentFirst) {
  Window* w = Open({10, 4, 40, 14}, "W");
  auto* content = w->Add(std::make_unique<Refusing>(Rect{1, 1, 29, 9}));
  term.Click(13, 5);
  RunScript();
  EXPECT_EQ(content->asked, 1);
  ASSERT_EQ(app.GetDesktop().Windows().size(), 1u);
  content->refuse = false;
  term.Click(13, 5);
  RunScript();
  EXPECT_TRUE(app.GetDesktop().Windows().empty());
}

// An inactive window draws no marks: a click where they would be selects it and does nothing
// else; the next click, on the marks now drawn, acts.
TEST_F(WindowTest, AClickOnAnInactiveWindowsMarkCornersOnlySelectsIt) {
  Window* back = Open({10, 4, 40, 14}, "Back");
  Window* front = Open({45, 4, 75, 14}, "Front");
  term.Click(36, 5);  // where Back's zoom mark is when it is active
  RunScript();
  EXPECT_TRUE(back->GetState(kFocused));
  EXPECT_EQ(back->Bounds(), (Rect{10, 4, 40, 14}));
  term.Click(48, 5);  // where Front's close mark is when it is active
  RunScript();
  EXPECT_TRUE(front->GetState(kFocused));
  ASSERT_EQ(app.GetDesktop().Windows().size(), 2u);
  term.Click(48, 5);
  RunScript();
  ASSERT_EQ(app.GetDesktop().Windows().size(), 1u);
  EXPECT_EQ(app.GetDesktop().Windows()[0], back);
}

TEST_F(WindowTest, QuitWaitsForEveryWindowToAgree) {
  Window* w = Open({10, 4, 40, 14}, "W");
  auto* content = w->Add(std::make_unique<Refusing>(Rect{1, 1, 29, 9}));
  app.PutEvent(Event::OfCommand(kQuit));
  RunScript();
  EXPECT_EQ(content->asked, 1) << "refused: the loop went on and waited";
  content->refuse = false;
  app.PutEvent(Event::OfCommand(kQuit));
  EXPECT_EQ(app.Run(), kQuit);
}

TEST_F(WindowTest, StandardScrollBarsSitOnTheFrameAndFollowAResize) {
  Window* w = Open({10, 4, 40, 14}, "W");
  ScrollBar* v = w->StandardScrollBar(true);
  ScrollBar* h = w->StandardScrollBar(false);
  EXPECT_EQ(v->Bounds(), (Rect{29, 1, 30, 9}));
  EXPECT_EQ(h->Bounds(), (Rect{2, 9, 28, 10}));
  w->Locate({10, 4, 50, 20});
  EXPECT_EQ(v->Bounds(), (Rect{39, 1, 40, 15}));
  EXPECT_EQ(h->Bounds(), (Rect{2, 15, 38, 16}));
  RunScript();
  EXPECT_EQ(Char(49, 6), 0x1E);
  EXPECT_EQ(Attr(49, 6), palette::kBlueWindow.scrollBar);
}

TEST_F(WindowTest, WindowCommandsAreEnabledOnlyWhileAWindowIsSelected) {
  app.DisableCommands({kClose, kZoom, kResize, kNext, kPrevious});
  Window* w = Open({10, 4, 40, 14}, "W");
  EXPECT_TRUE(app.Commands().Enabled(kClose));
  EXPECT_TRUE(app.Commands().Enabled(kZoom));
  w->Close();
  EXPECT_FALSE(app.Commands().Enabled(kClose));
  EXPECT_FALSE(app.Commands().Enabled(kZoom));
}

TEST_F(WindowTest, ATerminalResizeMovesTheDesktopZoomedWindowsFollowOthersStayReachable) {
  Window* zoomed = Open({0, 0, 30, 10}, "Z");
  zoomed->Zoom();
  Window* far = Open({60, 15, 80, 23}, "Far");
  term.Resize(40, 12);
  RunScript();
  EXPECT_EQ(term.Shown().Columns(), 40);
  EXPECT_EQ(app.GetDesktop().Bounds(), (Rect{0, 1, 40, 11}));
  EXPECT_EQ(app.GetStatusLine()->Bounds(), (Rect{0, 11, 40, 12}));
  EXPECT_EQ(zoomed->Bounds(), (Rect{0, 0, 40, 10}));
  EXPECT_LE(far->Bounds().x1, 36);
  EXPECT_LE(far->Bounds().y1, 9);
  EXPECT_EQ(far->Bounds().Size(), (Point{20, 8}));
  term.Resize(120, 40);
  RunScript();
  EXPECT_EQ(zoomed->Bounds(), (Rect{0, 0, 120, 38}));
  EXPECT_EQ(Char(119, 0), ' ') << "the menu bar spans the new width";
  EXPECT_EQ(Attr(119, 0), palette::kMenu.normal);
  term.Resize(8, 3);  // smaller than any window: drawn clipped, nothing lost
  term.Resize(80, 25);
  RunScript();
  EXPECT_EQ(zoomed->Bounds(), (Rect{0, 0, 80, 23}));
  EXPECT_EQ(far->Bounds().Size(), (Point{20, 8}));
}

// A dialog being answered moves back onto a smaller screen whole, not just its title.
TEST_F(WindowTest, AModalDialogStaysWholeOnTheScreenAfterAResize) {
  Dialog dialog(Rect::Sized(0, 0, 50, 10), "Question");
  term.Resize(60, 15);
  EXPECT_EQ(ExecScript(dialog), -1);
  EXPECT_EQ(dialog.Bounds().Size(), (Point{50, 10}));
  EXPECT_LE(dialog.Bounds().x2, 60);
  EXPECT_LE(dialog.Bounds().y2, 13);
  EXPECT_EQ(Char(dialog.Bounds().x2 - 1, dialog.Bounds().y2), 0xBC) << "its lower right corner";
}

}  // namespace
}  // namespace calcport::ui
