// The event loop: the passes of a key, broadcasts, command set changes, idle, suspend and resume,
// and clipped drawing back to front.
#include <gtest/gtest.h>

#include "ui/application.h"
#include "ui/commands.h"
#include "ui/desktop.h"
#include "ui/group.h"
#include "ui/surface.h"
#include "ui/ui_test_support.h"
#include "ui/window.h"

namespace calcport::ui {
namespace {

using terminal::Key;

// Fills its rectangle with one letter and notes what reaches it.
class Probe : public View {
 public:
  // The given options are added to those that View sets. The log is borrowed and must outlive any
  // event the probe gets.
  Probe(Rect r, char letter, std::vector<std::string>* log, uint16_t options = 0)
      : View(r), letter_(letter), log_(log) {
    options_ |= options;
  }
  // When set, the probe clears a key after noting it, so it still shows up in the log itself.
  bool takeKeys = false;
  // Counts the kCommandSetChanged broadcasts received.
  int changes = 0;
  void Draw(Surface& s) override {
    // Draws well past its edges: the surface must clip.
    s.Fill({-5, -5, Size().x + 5, Size().y + 5}, static_cast<uint8_t>(letter_), 0x07);
  }
  // Notes the letter before clearing the key. Since the probes of a test write to one log, the
  // order of letters is the order in which the views were reached.
  void HandleEvent(Event& e) override {
    View::HandleEvent(e);
    if (e.IsBroadcast(kCommandSetChanged)) ++changes;
    if (e.type == EventType::Key) {
      log_->push_back(std::string(1, letter_));
      if (takeKeys) e.Clear();
    }
  }

 private:
  char letter_;
  std::vector<std::string>* log_;
};

class EventLoopTest : public testing::UiTest {
 protected:
  // Probes in the application's windows point here. As a member of the derived class it is
  // destroyed before the base's app, so a probe must not log from its destructor.
  std::vector<std::string> log;
};

// The probes are added as c, b, a, x, so the expected a, b, c cannot come from the order of
// insertion. Probe x could take the focus but does not have it, and so must see no key.
TEST_F(EventLoopTest, AKeyGoesToPreProcessViewsThenTheFocusedOneThenPostProcessViews) {
  auto* window = app.InsertWindow(std::make_unique<Window>(Rect{0, 0, 40, 10}, "W"));
  window->Add(std::make_unique<Probe>(Rect{1, 1, 3, 2}, 'c', &log, kPostProcess));
  auto* focused = window->Add(std::make_unique<Probe>(Rect{3, 1, 5, 2}, 'b', &log, kSelectable));
  window->Add(std::make_unique<Probe>(Rect{5, 1, 7, 2}, 'a', &log, kPreProcess));
  window->Add(std::make_unique<Probe>(Rect{7, 1, 9, 2}, 'x', &log, kSelectable));
  focused->Select();
  term.PushChar('1');
  RunScript();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  log.clear();
  // Now b clears the key, and the post-process view c no longer gets it.
  focused->takeKeys = true;
  term.PushChar('2');
  RunScript();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"})) << "a cleared key goes no further";
}

TEST_F(EventLoopTest, ABroadcastOfAChangedCommandSetReachesEveryViewOnce) {
  auto* window = app.InsertWindow(std::make_unique<Window>(Rect{0, 0, 40, 10}, "W"));
  auto* inner = window->Add(std::make_unique<Probe>(Rect{1, 1, 3, 2}, 'a', &log));
  auto* other = app.GetDesktop().Add(std::make_unique<Probe>(Rect{50, 1, 52, 2}, 'b', &log));
  // Run once first, so that a broadcast still pending from the setup does not count.
  RunScript();
  const int before = inner->changes;
  // Two changes before the loop runs must be merged into one broadcast: the counters rise by 1,
  // not 2. One probe sits in a window and the other directly on the desktop, so both depths are
  // covered.
  app.DisableCommands({200, 201});
  app.DisableCommandRange(202, 205);
  RunScript();
  EXPECT_EQ(inner->changes, before + 1);
  EXPECT_EQ(other->changes, before + 1);
  app.DisableCommands({200});  // no change: no broadcast
  RunScript();
  EXPECT_EQ(inner->changes, before + 1);
  app.EnableCommandRange(200, 205);
  RunScript();
  EXPECT_EQ(inner->changes, before + 2);
  EXPECT_TRUE(app.Commands().Enabled(203));
}

// A modal loop gives back the commands that were on before it, whatever its views changed.
TEST_F(EventLoopTest, AModalLoopRestoresTheEnabledCommands) {
  constexpr int kMine = 150, kOther = 151;
  // Before the dialog kMine is on and kOther is off. Changer turns both round by their numbers,
  // 150 and 151, so restoring is tested in each direction.
  app.DisableCommands({kOther});
  Window dialog(Rect{10, 5, 40, 15}, "Modal");
  // The key changes the set and ends the loop.
  struct Changer : View {
    explicit Changer(Rect r) : View(r) { options_ |= kSelectable; }
    void Draw(Surface&) override {}
    void HandleEvent(Event& e) override {
      if (e.type != EventType::Key) return;
      DisableCommands({150});
      EnableCommands({151});
      EndModal(kOk);
      e.Clear();
    }
  };
  // Selected so that Enter reaches it as the focused view.
  dialog.Add(std::make_unique<Changer>(Rect{1, 1, 20, 5}))->Select();
  term.PushKey(Key::Enter);
  EXPECT_EQ(ExecScript(dialog), kOk);
  EXPECT_TRUE(app.Commands().Enabled(kMine));
  EXPECT_FALSE(app.Commands().Enabled(kOther));
}

// A new set has everything enabled. Ranges include both ends: 10 and 20 go off, 21 stays on. The
// result tells whether anything changed, so enabling the same commands a second time gives false.
TEST(CommandSet, EnablesAndDisablesSinglesListsAndRanges) {
  CommandSet set;
  EXPECT_TRUE(set.Enabled(5));
  EXPECT_TRUE(set.DisableRange(10, 20));
  EXPECT_FALSE(set.Enabled(10));
  EXPECT_FALSE(set.Enabled(20));
  EXPECT_TRUE(set.Enabled(21));
  EXPECT_TRUE(set.Enable({10, 11}));
  EXPECT_FALSE(set.Enable({10, 11}));
  EXPECT_TRUE(set.Enabled(11));
  EXPECT_FALSE(set.Enabled(12));
}

TEST_F(EventLoopTest, IdleRunsBeforeEveryWaitAndNotInBetween) {
  class Counting : public testing::RecordingApplication {
   public:
    using RecordingApplication::RecordingApplication;
    int idles = 0;
    void Idle() override { ++idles; }
  };
  // A terminal and application of its own, so that the fixture's cannot add to the counts.
  terminal::HeadlessTerminal screen;
  Counting counting(screen);
  screen.PushKey(Key::F1, 0, 1000);
  screen.PushKey(Key::F2, 0, 1000);
  // Nothing here ends Run, so it goes on until the script is used up and the terminal throws.
  try {
    counting.Run();
  } catch (const terminal::ScriptExhausted&) {
  }
  // One wait for each of the two keys and a third that finds the script empty; Idle runs before
  // each, the last included.
  EXPECT_EQ(screen.Polls(), 3);
  EXPECT_EQ(counting.idles, 3);
  EXPECT_EQ(screen.NowMs(), 2000);
}

TEST_F(EventLoopTest, SuspendGivesTheTerminalAwayAndResumeDrawsItAllAgain) {
  app.InsertWindow(std::make_unique<Window>(Rect{0, 0, 40, 10}, "W"));
  // Drawn once beforehand, so that the count below shows exactly the one present made by Resume.
  app.Redraw();
  const uint64_t presents = term.Presents();
  app.Suspend();
  EXPECT_TRUE(term.Suspended());
  app.Resume();
  EXPECT_FALSE(term.Suspended());
  EXPECT_EQ(term.Presents(), presents + 1);
  EXPECT_EQ(Char(0, 0), 0xC9);
}

// The window starts at (10,5). Probe a covers columns 11 to 13 and b columns 13 to 15; they meet
// on row 7, where b, added later, wins: "aabbb". Probe c starts at column 25 and is cut at 30, the
// window's outer edge, so it draws over the frame.
TEST_F(EventLoopTest, ViewsDrawBackToFrontClippedToTheirOwners) {
  auto* window = app.InsertWindow(std::make_unique<Window>(Rect{10, 5, 30, 12}, "W"));
  window->Add(std::make_unique<Probe>(Rect{1, 1, 4, 3}, 'a', &log));
  window->Add(std::make_unique<Probe>(Rect{3, 2, 6, 4}, 'b', &log));
  // A view that sticks out of its window is cut at the window's edge.
  window->Add(std::make_unique<Probe>(Rect{15, 4, 40, 20}, 'c', &log));
  RunScript();
  // The literal is split because a hex escape takes all the hex digits that follow, and the
  // letters a would be read as part of it.
  EXPECT_EQ(Text(10, 17, 6), "\xBA" "aaa   ");
  EXPECT_EQ(Text(11, 17, 7), "aabbb ");
  EXPECT_EQ(Text(11, 17, 8), "  bbb ");
  EXPECT_EQ(Text(25, 31, 9), "ccccc\xB0");
  EXPECT_EQ(Char(24, 10), ' ');
  EXPECT_EQ(Char(25, 11), 'c');
  EXPECT_EQ(Char(25, 12), 0xB0) << "nothing below the window but its shadow";
}

TEST(Surface, ClipsSubSurfacesToTheirOwnersAndOffsetsThem) {
  Canvas grid(10, 4);
  Surface all(grid);
  // The origins add up to (3,1), while the clips intersect to columns 3 to 5 and rows 1 to 2. The
  // second rectangle's far corner reaches beyond the first one's and gains nothing.
  Surface inner = all.Sub({2, 1, 6, 3}).Sub({1, 0, 10, 10});
  // Starting at -2 puts 'a' on column 1, so the first letter inside the clip is 'c' on column 3
  // and the last is 'e' on column 5.
  inner.Write(-2, 0, "abcdefgh", 0x07);
  inner.Put(0, 1, 'z', 0x07);
  inner.Put(0, 2, 'q', 0x07);  // below the outer surface's clip
  EXPECT_EQ(grid.At(2, 1).ch, ' ');
  EXPECT_EQ(grid.At(3, 1).ch, 'c');
  EXPECT_EQ(grid.At(5, 1).ch, 'e');
  EXPECT_EQ(grid.At(6, 1).ch, ' ');
  EXPECT_EQ(grid.At(3, 2).ch, 'z');
  EXPECT_EQ(grid.At(3, 3).ch, ' ');
  // Reading outside the clip gives a null pointer, not a cell.
  EXPECT_EQ(inner.Peek(0, 2), nullptr);
}

}  // namespace
}  // namespace calcport::ui
