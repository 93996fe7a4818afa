// Mouse reports (buttons that went down or up, the wheel, motion) turned into mouse events:
// press, release, drag while a button is held, wheel and double click.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/terminal/keys.h"

namespace calcport::terminal {

// One report of the terminal. Buttons are bits: 1 left, 2 right, 4 middle. A report with no
// button change and no wheel is a motion of the pointer.
struct MouseReport {
  int x = 0, y = 0;  // 0-based cell
  uint8_t pressed = 0;
  uint8_t released = 0;
  int wheel = 0;  // -1 up, +1 down
  uint8_t modifiers = kNoModifier;
};

class MouseTracker {
 public:
  // A second press of the same button on the same cell within this time is a double click.
  static constexpr int64_t kDoubleClickMs = 400;

  // The events of one report, in order; motion with no button held gives none.
  std::vector<MouseEvent> Feed(const MouseReport& report, int64_t nowMs);
  uint8_t Buttons() const { return buttons_; }

 private:
  uint8_t buttons_ = 0;
  // The last press, for telling a double click.
  uint8_t lastButton_ = 0;
  int lastX_ = -1, lastY_ = -1;
  int64_t lastPressMs_ = 0;
  bool lastWasDouble_ = false;
};

}  // namespace calcport::terminal
