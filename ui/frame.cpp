// Window frames.
#include "ui/frame.h"

#include <algorithm>

#include "ui/commands.h"
#include "ui/window.h"

namespace calcport::ui {

using terminal::MouseAction;

namespace {
// Draws a window's border and turns mouse actions on it into commands or new window bounds. Draw
// chooses the active or passive look and records which marks it showed, and HandleEvent tests
// presses against that record, so hit areas follow the last drawing. Closing and zooming are
// posted as commands for the window. Moving and resizing begin with a press that stores the grip
// and captures the mouse, continue with a Locate call on each drag, and end on release.
struct Lines {
  uint8_t topLeft, horizontal, topRight, vertical, bottomLeft, bottomRight;
};
constexpr Lines kDouble{0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC};
constexpr Lines kSingle{0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};
}  // namespace

Frame::Frame(Rect bounds) : View(bounds) { SetGrowMode(kGrowHiX | kGrowHiY); }

Window& Frame::Owner() const { return *static_cast<Window*>(View::Owner()); }

void Frame::Draw(Surface& s) {
  const Window& w = Owner();
  const bool active = w.GetState(kFocused) || GetState(kDragging);
  const Lines& l = active ? kDouble : kSingle;
  const uint8_t attr = active ? w.Colours().frameActive : w.Colours().framePassive;
  const uint8_t icons = w.Colours().icons;
  const int width = Size().x, height = Size().y;
  for (int x = 1; x < width - 1; ++x) {
    s.Put(x, 0, l.horizontal, attr);
    s.Put(x, height - 1, l.horizontal, attr);
  }
  for (int y = 1; y < height - 1; ++y) {
    s.Put(0, y, l.vertical, attr);
    s.Put(width - 1, y, l.vertical, attr);
  }
  s.Put(0, 0, l.topLeft, attr);
  s.Put(width - 1, 0, l.topRight, attr);
  s.Put(0, height - 1, l.bottomLeft, attr);
  s.Put(width - 1, height - 1, l.bottomRight, attr);

  int left = 1, right = width - 1;  // the free part of the top line
  closeShown_ = active && (w.Flags() & kWindowClose);
  zoomShown_ = active && (w.Flags() & kWindowZoom);
  if (closeShown_) {
    s.Write(2, 0, "[\xFE]", attr);
    // The brackets keep the frame colour; only the cell between them is drawn again in the icon
    // colour.
    s.Put(3, 0, 0xFE, icons);
    left = 5;
  }
  if (zoomShown_) {
    s.Write(width - 5, 0, "[ ]", attr);
    s.Put(width - 4, 0, w.Zoomed() ? 0x12 : 0x18, icons);
    right = width - 5;
  }
  if (w.Number() > 0 && w.Number() < 10) {
    // The number takes one cell and also becomes the right limit for the title. The max keeps it
    // from moving left over the close mark in a narrow window.
    right = std::max(left, right - 2);
    s.Put(right, 0, static_cast<uint8_t>('0' + w.Number()), attr);
  }
  if (!w.Title().empty()) {
    // Two cells go to the spaces around the title. At width 20 with both marks and a number, left
    // is 5 and right is 13, so six characters of the title remain.
    const int room = right - left - 2;
    if (room > 0) {
      std::string title = " " + w.Title().substr(0, static_cast<size_t>(room)) + " ";
      const int x = std::max(left, (width - static_cast<int>(title.size())) / 2);
      s.Write(x, 0, title, attr);
    }
  }
  if (active && (w.Flags() & kWindowGrow)) {
    s.Put(width - 2, height - 1, kSingle.horizontal, icons);
    s.Put(width - 1, height - 1, kSingle.bottomRight, icons);
  }
}

void Frame::HandleEvent(Event& event) {
  View::HandleEvent(event);
  if (event.type != EventType::Mouse) return;
  Window& w = Owner();
  const Point at = MakeLocal(event.Where());
  const int width = Size().x, height = Size().y;
  switch (event.mouse.action) {
    case MouseAction::Press:
      if (at.y == 0 && closeShown_ && at.x >= 2 && at.x <= 4) {
        PutEvent(Event::OfCommand(kClose, &w));
      } else if (at.y == 0 && zoomShown_ && at.x >= width - 5 && at.x <= width - 3) {
        PutEvent(Event::OfCommand(kZoom, &w));
      } else if (at.y == 0 && (w.Flags() & kWindowMove)) {
        drag_ = Drag::Move;
        grip_ = at;
        CaptureMouse();
      } else if (at.y == height - 1 && at.x >= width - 2 && (w.Flags() & kWindowGrow)) {
        drag_ = Drag::Resize;
        // Held as the distance to the exclusive edges, not from the origin: a press at x 29 in a
        // width of 30 gives 1, so a pointer at owner column 39 puts the right edge at 40.
        grip_ = {width - at.x, height - at.y};
        CaptureMouse();
      }
      break;
    case MouseAction::DoubleClick:
      if (at.y == 0 && (w.Flags() & kWindowZoom)) PutEvent(Event::OfCommand(kZoom, &w));
      break;
    case MouseAction::Drag:
      if (drag_ == Drag::Move && w.Owner()) {
        const Point inOwner = w.Owner()->MakeLocal(event.Where());
        // For a window 30 wide in an owner of 80 by 25, x runs from -26 to 76 and y from 0 to 24.
        const Point ownerSize = w.Owner()->Size();
        const Rect b = w.Bounds();
        // The title line stays on the desktop, and a little of the window beside it.
        const int x = std::clamp(inOwner.x - grip_.x, 4 - b.Width(), ownerSize.x - 4);
        const int y = std::clamp(inOwner.y - grip_.y, 0, ownerSize.y - 1);
        w.Locate(Rect::Sized(x, y, b.Width(), b.Height()));
      } else if (drag_ == Drag::Resize && w.Owner()) {
        const Point inOwner = w.Owner()->MakeLocal(event.Where());
        const Rect b = w.Bounds();
        w.Locate({b.x1, b.y1, inOwner.x + grip_.x, inOwner.y + grip_.y});
      }
      break;
    case MouseAction::Release:
      // Both drag branches test this, so a drag without a fresh grip changes nothing.
      drag_ = Drag::None;
      break;
    default:
      return;
  }
  // A press that hit no mark is used up too; only actions outside the cases above stay unhandled.
  event.Clear();
}

}  // namespace calcport::ui
