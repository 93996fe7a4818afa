// The desktop's arrangements: Tile and Cascade geometry, Next and Previous, Close all.
#include "ui/desktop.h"

#include <gtest/gtest.h>

#include "ui/commands.h"
#include "ui/ui_test_support.h"
#include "ui/window.h"

namespace calcport::ui {
namespace {

// The desktop fills the whole 80x25 screen here: no menu bar, no status line.
class DesktopTest : public testing::UiTest {
 protected:
  // Opens n windows of 30x10, each a cell further right and down than the last, titled "A", "B"
  // and so on. The vector keeps the order of insertion, so its last element is the front window.
  // The application takes each window over; the pointers returned are only borrowed.
  std::vector<Window*> OpenWindows(int n) {
    std::vector<Window*> windows;
    for (int i = 0; i < n; ++i)
      windows.push_back(app.InsertWindow(
          std::make_unique<Window>(Rect{i, i, 30 + i, 10 + i}, std::string(1, char('A' + i)))));
    return windows;
  }
  // Joins the one-letter titles from the back window to the front one: "ABC" means that C is in
  // front. With no window open the result is empty.
  std::string Order() const {
    std::string order;
    for (Window* w : app.GetDesktop().Windows()) order += w->Title();
    return order;
  }
};

struct TileCase {
  int windows;
  std::vector<Rect> frontFirst;  // the tile of each window, from the front window back
};

class Tile : public DesktopTest, public ::testing::WithParamInterface<TileCase> {};

// The command is queued as an event, so nothing moves until RunScript runs the loop. That tests
// the way from kTile to the desktop, not the arithmetic alone.
TEST_P(Tile, PutsTheWindowsSideBySideTheFrontOneTopLeft) {
  std::vector<Window*> windows = OpenWindows(GetParam().windows);
  app.PutEvent(Event::OfCommand(kTile));
  RunScript();
  // The expected tiles start at the front and the windows at the back, so the index is reversed:
  // of three windows, tile 0 belongs to windows[2].
  for (size_t i = 0; i < windows.size(); ++i)
    EXPECT_EQ(windows[windows.size() - 1 - i]->Bounds(), GetParam().frontFirst[i])
        << GetParam().windows << " windows, tile " << i;
}

// Uneven sizes come from rounding the edges down: three columns of 80 break at 80/3 = 26 and 160/3
// = 53, and two rows of 25 break at 12. Tiles are numbered down a column before going on to the
// next. Of five windows the first column holds one and the other two hold two each.
INSTANTIATE_TEST_SUITE_P(
    Desktop, Tile,
    ::testing::Values(
        TileCase{1, {{0, 0, 80, 25}}},
        TileCase{2, {{0, 0, 40, 25}, {40, 0, 80, 25}}},
        TileCase{3, {{0, 0, 26, 25}, {26, 0, 53, 25}, {53, 0, 80, 25}}},
        TileCase{4, {{0, 0, 40, 12}, {0, 12, 40, 25}, {40, 0, 80, 12}, {40, 12, 80, 25}}},
        TileCase{5, {{0, 0, 26, 25}, {26, 0, 53, 12}, {26, 12, 53, 25}, {53, 0, 80, 12},
                     {53, 12, 80, 25}}}));

TEST_F(DesktopTest, TileLeavesOutWindowsThatCannotBeTiled) {
  std::vector<Window*> windows = OpenWindows(3);
  // Window A must keep its bounds and take up no tile: the other two share the screen exactly as
  // in the case of two windows.
  windows[0]->SetOptions(kTileable, false);
  app.GetDesktop().Tile();
  EXPECT_EQ(windows[0]->Bounds(), (Rect{0, 0, 30, 10}));
  EXPECT_EQ(windows[2]->Bounds(), (Rect{0, 0, 40, 25}));
  EXPECT_EQ(windows[1]->Bounds(), (Rect{40, 0, 80, 25}));
}

struct CascadeCase {
  int windows;
  // Listed from the back, the order OpenWindows returns, so here the index needs no reversing.
  std::vector<Rect> backFirst;
};

class Cascade : public DesktopTest, public ::testing::WithParamInterface<CascadeCase> {};

// Only the top left corner moves, by (i, i) for window i; the bottom right one stays at (80, 25),
// so the windows get smaller towards the front.
TEST_P(Cascade, StacksEachWindowOneCellFurtherThanTheOneBehind) {
  std::vector<Window*> windows = OpenWindows(GetParam().windows);
  app.PutEvent(Event::OfCommand(kCascade));
  RunScript();
  for (size_t i = 0; i < windows.size(); ++i)
    EXPECT_EQ(windows[i]->Bounds(), GetParam().backFirst[i]) << GetParam().windows << " windows";
  // Cascading must leave the selection with the front window.
  EXPECT_TRUE(windows.back()->GetState(kSelected));
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, Cascade,
    ::testing::Values(
        CascadeCase{1, {{0, 0, 80, 25}}},
        CascadeCase{2, {{0, 0, 80, 25}, {1, 1, 80, 25}}},
        CascadeCase{3, {{0, 0, 80, 25}, {1, 1, 80, 25}, {2, 2, 80, 25}}},
        CascadeCase{4, {{0, 0, 80, 25}, {1, 1, 80, 25}, {2, 2, 80, 25}, {3, 3, 80, 25}}},
        CascadeCase{5, {{0, 0, 80, 25}, {1, 1, 80, 25}, {2, 2, 80, 25}, {3, 3, 80, 25},
                        {4, 4, 80, 25}}}));

// The shift ends at 19, since 25 - 19 leaves 6 rows. Windows 19 to 24 therefore all lie at the
// same place.
TEST_F(DesktopTest, CascadeStopsShiftingWhereTheWindowsWouldGetTooSmall) {
  std::vector<Window*> windows = OpenWindows(25);
  app.GetDesktop().Cascade();
  EXPECT_EQ(windows[19]->Bounds(), (Rect{19, 19, 80, 25}));
  EXPECT_EQ(windows[24]->Bounds(), (Rect{19, 19, 80, 25})) << "6 rows is the least a window has";
}

// Next sends the front window to the back, so ABC becomes CAB and B gets the focus. Previous
// brings the rearmost window to the front, undoing one Next. Both the order and the focus are
// checked after each step, as they must change together.
TEST_F(DesktopTest, NextAndPreviousGoRoundTheWindows) {
  std::vector<Window*> windows = OpenWindows(3);
  Desktop& d = app.GetDesktop();
  EXPECT_EQ(Order(), "ABC");
  d.Next();
  EXPECT_EQ(Order(), "CAB");
  EXPECT_TRUE(windows[1]->GetState(kFocused));
  d.Next();
  EXPECT_EQ(Order(), "BCA");
  EXPECT_TRUE(windows[0]->GetState(kFocused));
  d.Previous();
  EXPECT_EQ(Order(), "CAB");
  EXPECT_TRUE(windows[1]->GetState(kFocused));
  d.Previous();
  EXPECT_EQ(Order(), "ABC");
  EXPECT_TRUE(windows[2]->GetState(kFocused));
}

// "Two" is inserted last and so lies in front. Focus on "One" can then only come from the key.
TEST_F(DesktopTest, AltDigitSelectsTheWindowOfThatNumber) {
  Window* one = app.InsertWindow(std::make_unique<Window>(Rect{0, 0, 30, 10}, "One", 1));
  app.InsertWindow(std::make_unique<Window>(Rect{5, 5, 35, 15}, "Two", 2));
  term.PushChar('1', terminal::kAlt);
  RunScript();
  EXPECT_TRUE(one->GetState(kFocused));
}

// The refusal comes from a view inside the middle window, so a window has to ask its contents.
// CloseAll must ask before it closes: the order is still "ABC" after it fails, with not even the
// willing windows gone.
TEST_F(DesktopTest, CloseAllClosesEveryWindowUnlessOneRefuses) {
  class Stubborn : public View {
   public:
    using View::View;
    void Draw(Surface&) override {}
    bool Valid(int) override { return false; }
  };
  std::vector<Window*> windows = OpenWindows(3);
  // The pointer is kept so that the view can be removed again, after which nothing refuses.
  auto* stubborn = windows[1]->Add(std::make_unique<Stubborn>(Rect{1, 1, 5, 5}));
  EXPECT_FALSE(app.GetDesktop().CloseAll());
  EXPECT_EQ(Order(), "ABC");
  windows[1]->Remove(stubborn);
  app.PutEvent(Event::OfCommand(kCloseAll));
  RunScript();
  EXPECT_EQ(Order(), "");
  EXPECT_EQ(Char(40, 12), 0xB0);
}

// The place asked for is shifted a cell for each window in its way: A holds (0,0) and B holds
// (1,1), so the result is (2,2). PlaceNewWindow only works out a rectangle; a window counts once
// it is inserted, so asking twice gives the same shift.
TEST_F(DesktopTest, ANewWindowStartsACellFurtherInThanEachShownOneAtItsPlace) {
  Desktop& desk = app.GetDesktop();
  const Rect all = desk.Extent();  // 80x25
  const Point minimum{16, 6};
  EXPECT_EQ(desk.PlaceNewWindow(all, minimum), all) << "an empty desktop";
  app.InsertWindow(std::make_unique<Window>(all, "A"));
  app.InsertWindow(std::make_unique<Window>(Rect{1, 1, 80, 25}, "B"));
  EXPECT_EQ(desk.PlaceNewWindow(all, minimum), (Rect{2, 2, 80, 25})) << "keeps the corner";
  const Rect small = Rect::Sized(0, 0, 20, 8);
  EXPECT_EQ(desk.PlaceNewWindow(small, minimum), small.Moved(2, 2)) << "keeps its size";
  // A window that would get smaller than it may goes at its place after all.
  EXPECT_EQ(desk.PlaceNewWindow(all, {80, 25}), all);
  // So does one that would leave the desktop.
  const Rect corner = Rect::Sized(0, 0, 80, 24);
  // This rectangle already reaches column 80. Moving it whole would carry its right side off the
  // desktop.
  app.InsertWindow(std::make_unique<Window>(corner, "C"));
  EXPECT_EQ(desk.PlaceNewWindow(corner, minimum), corner);
}

TEST(TileRect, EveryTileOfAGridIsCoveredOnceWithoutGaps) {
  const Rect area{0, 0, 80, 23};
  for (int n = 1; n <= 12; ++n) {
    // One counter for each cell, row by row. The index y * 80 + x relies on the area starting at
    // (0, 0) and being 80 wide.
    std::vector<int> covered(80 * 23, 0);
    for (int i = 0; i < n; ++i) {
      const Rect r = TileRect(area, n, i);
      for (int y = r.y1; y < r.y2; ++y)
        for (int x = r.x1; x < r.x2; ++x) ++covered[y * 80 + x];
    }
    // A count of 0 would be a gap and 2 an overlap. ASSERT stops at the first bad cell instead of
    // reporting up to 1840 of them.
    for (int c : covered) ASSERT_EQ(c, 1) << n << " windows";
  }
}

}  // namespace
}  // namespace calcport::ui
