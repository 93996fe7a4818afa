// Scroll bars.
#include "ui/scroll_bar.h"

#include <algorithm>

#include "ui/commands.h"
#include "ui/group.h"
#include "ui/palette.h"
#include "ui/window.h"

namespace calcport::ui {

using terminal::MouseAction;

// Maps between a value and a thumb cell and turns mouse input into new values. Clicks, drags and
// wheel turns all go through SetParams, which clamps the value, asks for a redraw and tells the
// owner when the value changed. The shape at construction decides which edges follow the owner: a
// vertical bar keeps to the right edge and stretches downwards, a horizontal one keeps to the
// bottom and stretches sideways.
ScrollBar::ScrollBar(Rect bounds) : View(bounds) {
  SetGrowMode(Vertical() ? (kGrowLoX | kGrowHiX | kGrowHiY) : (kGrowLoY | kGrowHiX | kGrowHiY));
}

void ScrollBar::SetParams(int value, int min, int max, int page, int step) {
  // A maximum below the minimum is raised to it, since clamp needs ordered bounds.
  max = std::max(min, max);
  value = std::clamp(value, min, max);
  const bool changed = value != value_;
  value_ = value;
  min_ = min;
  max_ = max;
  page_ = std::max(1, page);
  step_ = std::max(1, step);
  DrawView();
  // Sent once every field is stored, so the owner can read them while handling it. A new range
  // counts as a change only if it forces the value to move.
  if (changed && Owner()) {
    Event e = Event::OfBroadcast(kScrollBarChanged, this);
    Owner()->HandleEvent(e);
  }
}

int ScrollBar::ThumbPosition() const {
  const int track = Length() - 3;  // the cells the thumb can move over, less one
  if (max_ == min_ || track <= 0) return 1;
  // Rounds to the nearest cell: with length 13, range 0 to 100 and value 37, (37 * 10 + 50) / 100
  // is 4, so the thumb is at 5.
  return 1 + static_cast<int>((static_cast<long>(value_ - min_) * track + (max_ - min_) / 2) /
                              (max_ - min_));
}

void ScrollBar::Draw(Surface& s) {
  const uint8_t attr = Colours().scrollBar;
  const int length = Length();
  const bool vertical = Vertical();
  auto put = [&](int i, uint8_t ch) {
    if (vertical) s.Put(0, i, ch, attr);
    else s.Put(i, 0, ch, attr);
  };
  for (int i = 1; i < length - 1; ++i) put(i, 0xB1);
  put(0, vertical ? 0x1E : 0x11);
  put(length - 1, vertical ? 0x1F : 0x10);
  if (length > 2) put(ThumbPosition(), 0xFE);
}

void ScrollBar::HandleEvent(Event& event) {
  View::HandleEvent(event);
  if (event.type != EventType::Mouse) return;
  const Point at = MakeLocal(event.Where());
  const int i = Vertical() ? at.y : at.x;
  const int length = Length();
  switch (event.mouse.action) {
    case MouseAction::Press:
      if (Owner()) {
        Event clicked = Event::OfBroadcast(kScrollBarClicked, this);
        Owner()->HandleEvent(clicked);
      }
      // The arrows move by a step and the track beside the thumb by a page; only a press on the
      // thumb itself starts a drag.
      if (i <= 0) SetValue(value_ - step_);
      else if (i >= length - 1) SetValue(value_ + step_);
      else if (i < ThumbPosition()) SetValue(value_ - page_);
      else if (i > ThumbPosition()) SetValue(value_ + page_);
      else draggingThumb_ = true;
      CaptureMouse();
      break;
    case MouseAction::Drag:
      if (draggingThumb_ && length > 3) {
        const int track = length - 3;
        const int position = std::clamp(i, 1, length - 2) - 1;
        // The reverse of ThumbPosition, also rounded: with length 13 and range 0 to 100, cell 5 is
        // position 4 and gives (400 + 5) / 10 = 40. The length check above keeps the divisor
        // positive.
        SetValue(min_ + static_cast<int>((static_cast<long>(position) * (max_ - min_) + track / 2) / track));
      }
      break;
    case MouseAction::Release:
      draggingThumb_ = false;
      break;
    case MouseAction::WheelUp:
      SetValue(value_ - 3 * step_);
      break;
    case MouseAction::WheelDown:
      SetValue(value_ + 3 * step_);
      break;
    default:
      return;
  }
  event.Clear();
}

}  // namespace calcport::ui
