// Mouse reports into mouse events.
#include "platform/terminal/mouse_tracker.h"

namespace calcport::terminal {

std::vector<MouseEvent> MouseTracker::Feed(const MouseReport& r, int64_t nowMs) {
  std::vector<MouseEvent> events;
  auto emit = [&](MouseAction action, uint8_t button) {
    events.push_back({action, r.x, r.y, button, buttons_, r.modifiers});
  };
  if (r.wheel != 0) {
    emit(r.wheel < 0 ? MouseAction::WheelUp : MouseAction::WheelDown, 0);
    return events;
  }
  const uint8_t newlyPressed = static_cast<uint8_t>(r.pressed & ~buttons_);
  // A "press" of a button already down is the pointer moving with it held.
  const bool moved = (r.pressed & buttons_) != 0 || (r.pressed == 0 && r.released == 0);
  for (uint8_t bit = 1; bit <= 4; bit = static_cast<uint8_t>(bit << 1)) {
    if (!(newlyPressed & bit)) continue;
    buttons_ |= bit;
    // A third press after a double click starts afresh.
    const bool twice = !lastWasDouble_ && bit == lastButton_ && r.x == lastX_ && r.y == lastY_ &&
                       nowMs - lastPressMs_ <= kDoubleClickMs;
    emit(twice ? MouseAction::DoubleClick : MouseAction::Press, bit);
    lastWasDouble_ = twice;
    lastButton_ = bit;
    lastX_ = r.x;
    lastY_ = r.y;
    lastPressMs_ = nowMs;
  }
  if (moved && newlyPressed == 0 && buttons_ != 0)
    emit(MouseAction::Drag, static_cast<uint8_t>(buttons_ & -buttons_));  // the lowest one held
  for (uint8_t bit = 1; bit <= 4; bit = static_cast<uint8_t>(bit << 1)) {
    if (!(r.released & buttons_ & bit)) continue;
    buttons_ &= static_cast<uint8_t>(~bit);
    emit(MouseAction::Release, bit);
  }
  return events;
}

}  // namespace calcport::terminal
