/*
 * Feeds scripted mouse reports with their times to a MouseTracker and compares the events that
 * come out. The tracker remembers which buttons are down and the last press, so the result of a
 * report depends on those before it. A press of a button already held becomes a drag, and a second
 * press becomes a double click when it is soon enough, in the same cell and with the same button.
 */
#include "platform/terminal/mouse_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace calcport::terminal {
namespace {

// Button values are bits, so one report or event can carry both as kLeft | kRight.
constexpr uint8_t kLeft = 1, kRight = 2;

// The expected list is empty for a report that must yield nothing, and holds two events when one
// report releases two buttons.
struct Step {
  MouseReport report;
  int64_t atMs;
  std::vector<MouseEvent> expected;
};

// The fields after the position are buttons pressed, buttons released, wheel step and modifiers; a
// wheel step of -1 is up and 1 is down.
MouseReport Press(int x, int y, uint8_t buttons) { return {x, y, buttons, 0, 0, kNoModifier}; }
MouseReport Release(int x, int y, uint8_t buttons) { return {x, y, 0, buttons, 0, kNoModifier}; }
MouseReport Motion(int x, int y) { return {x, y, 0, 0, 0, kNoModifier}; }

void Play(const char* what, const std::vector<Step>& steps) {
  // One tracker lives through the whole script, and a new one per script keeps held buttons and
  // click times from leaking into the next.
  MouseTracker tracker;
  for (size_t i = 0; i < steps.size(); ++i)
    EXPECT_EQ(tracker.Feed(steps[i].report, steps[i].atMs), steps[i].expected)
        << what << ", report " << i;
}

using A = MouseAction;

// An expected event ends with the button concerned, the buttons held afterwards and the modifiers.
// Releasing both buttons at once therefore gives left with kRight still held, then right with 0. A
// double click uses up the earlier press: the third press at 400 is plain, though just 100 ms
// after the second.
TEST(MouseTracker, ReportsBecomePressDragReleaseWheelAndDoubleClick) {
  Play("a drag", {
      {Press(3, 4, kLeft), 0, {{A::Press, 3, 4, kLeft, kLeft, 0}}},
      {Motion(5, 4), 10, {{A::Drag, 5, 4, kLeft, kLeft, 0}}},
      // Some terminals report the motion as another press of the button held.
      {Press(6, 5, kLeft), 20, {{A::Drag, 6, 5, kLeft, kLeft, 0}}},
      {Release(6, 5, kLeft), 30, {{A::Release, 6, 5, kLeft, 0, 0}}},
      {Motion(7, 5), 40, {}},  // no button held: not a drag
  });
  Play("a double click", {
      {Press(3, 4, kLeft), 0, {{A::Press, 3, 4, kLeft, kLeft, 0}}},
      {Release(3, 4, kLeft), 50, {{A::Release, 3, 4, kLeft, 0, 0}}},
      {Press(3, 4, kLeft), 300, {{A::DoubleClick, 3, 4, kLeft, kLeft, 0}}},
      {Release(3, 4, kLeft), 350, {{A::Release, 3, 4, kLeft, 0, 0}}},
      {Press(3, 4, kLeft), 400, {{A::Press, 3, 4, kLeft, kLeft, 0}}},  // a third starts afresh
  });
  Play("presses that are no double click", {
      {Press(3, 4, kLeft), 0, {{A::Press, 3, 4, kLeft, kLeft, 0}}},
      {Release(3, 4, kLeft), 50, {{A::Release, 3, 4, kLeft, 0, 0}}},
      {Press(3, 4, kLeft), 50 + MouseTracker::kDoubleClickMs + 1,
       {{A::Press, 3, 4, kLeft, kLeft, 0}}},  // too late
      {Release(3, 4, kLeft), 500, {{A::Release, 3, 4, kLeft, 0, 0}}},
      {Press(4, 4, kLeft), 520, {{A::Press, 4, 4, kLeft, kLeft, 0}}},  // another cell
      {Release(4, 4, kLeft), 530, {{A::Release, 4, 4, kLeft, 0, 0}}},
      {Press(4, 4, kRight), 540, {{A::Press, 4, 4, kRight, kRight, 0}}},  // another button
  });
  Play("two buttons and the wheel", {
      {Press(1, 1, kLeft), 0, {{A::Press, 1, 1, kLeft, kLeft, 0}}},
      {Press(1, 1, kRight), 10, {{A::Press, 1, 1, kRight, kLeft | kRight, 0}}},
      {{1, 1, 0, 0, -1, kCtrl}, 20, {{A::WheelUp, 1, 1, 0, kLeft | kRight, kCtrl}}},
      {{1, 1, 0, 0, 1, kNoModifier}, 30, {{A::WheelDown, 1, 1, 0, kLeft | kRight, 0}}},
      {Release(2, 1, kLeft | kRight), 40,
       {{A::Release, 2, 1, kLeft, kRight, 0}, {A::Release, 2, 1, kRight, 0, 0}}},
      {Release(2, 1, kLeft), 50, {}},  // a release of a button that is not down
  });
}

}  // namespace
}  // namespace calcport::terminal
