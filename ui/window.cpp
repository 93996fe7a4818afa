// Windows: zoom, close, keyboard moving and the window commands.
#include "ui/window.h"

#include <algorithm>
#include <vector>

#include "ui/application.h"
#include "ui/frame.h"
#include "ui/scroll_bar.h"

namespace calcport::ui {

using terminal::Key;

// The zoom-back rectangle starts as the initial bounds, so Zoom has a valid place to return to
// even for a window created at its owner's full size.
Window::Window(Rect bounds, std::string title, int number)
    : Group(bounds), title_(std::move(title)), number_(number), zoomRect_(bounds) {
  options_ |= kSelectable | kTopSelect | kTileable | kShadowed;
  // Add takes ownership of the frame; frame_ is only a plain pointer to it.
  frame_ = Add(std::make_unique<Frame>(Extent()));
}

void Window::SetTitle(std::string title) {
  title_ = std::move(title);
  DrawView();
}

// The walk starts at the view itself, so a window yields itself and a nested view its nearest
// enclosing window.
const Window* Window::Around(const View& view) {
  for (const View* v = &view; v; v = v->Owner())
    if (const auto* w = dynamic_cast<const Window*>(v)) return w;
  return nullptr;
}

ScrollBar* Window::StandardScrollBar(bool vertical) {
  const Point size = Size();
  // Both bars stop short of the corners: in a 40 by 12 window the vertical one is {39, 1, 40, 11}
  // and the horizontal one {2, 11, 38, 12}.
  const Rect r = vertical ? Rect{size.x - 1, 1, size.x, size.y - 1}
                          : Rect{2, size.y - 1, size.x - 2, size.y};
  return Add(std::make_unique<ScrollBar>(r));
}

void Window::DrawBackground(Surface& surface) { surface.Fill(' ', colours_.text); }

void Window::SizeLimits(Point& min, Point& max) const {
  View::SizeLimits(min, max);
  min = kMinimumSize;
}

// Derived from the bounds rather than stored, so a window dragged to exactly its owner's extent
// counts as zoomed too.
bool Window::Zoomed() const { return Owner() && Bounds() == Owner()->Extent(); }

void Window::Zoom() {
  if (!Owner()) return;
  if (!Zoomed()) {
    // Must be saved before Locate changes the bounds, or the way back is lost.
    zoomRect_ = Bounds();
    Locate(Owner()->Extent());
  } else {
    Locate(zoomRect_);
  }
}

// Needs an owner that already has its new size; subtracting delta recovers the old one. Growing
// from 80x25 to 100x30 gives delta (20, 5) and before = {0, 0, 80, 25}.
Rect Window::BoundsAfterOwnerResize(Point delta) const {
  const Point now = Owner()->Size();
  const Rect before = {0, 0, now.x - delta.x, now.y - delta.y};
  if (Bounds() == before) return Owner()->Extent();  // a zoomed window follows the desktop
  if (GetState(kModal)) {
    // A dialog being answered stays whole on the screen, where the screen is large enough.
    Rect r = Bounds();
    // Pulls left and up first, then right and down, so the top left corner wins when the dialog is
    // too big. With x from 10 to 70 on a 50-column screen, it moves to -10..50, then to 0..60.
    r = r.Moved(std::min(0, now.x - r.x2), std::min(0, now.y - r.y2));
    return r.Moved(std::max(0, -r.x1), std::max(0, -r.y1));
  }
  // Any other window keeps its size and moves only as far as it must to stay reachable.
  Rect r = Bounds();
  // Keeps four columns and the top row in reach: with 60 columns left, a window at x1 = 70 moves
  // by 56 - 70 = -14.
  const int dx = std::min(0, (now.x - 4) - r.x1);
  const int dy = std::min(0, (now.y - 1) - r.y1);
  r = r.Moved(dx, dy);
  if (r.x1 < 0 && r.x2 < 4) r = r.Moved(4 - r.x2, 0);
  if (r.y1 < 0) r = r.Moved(0, -r.y1);
  return r;
}

void Window::Close(bool ask) {
  if (GetState(kModal)) {
    EndModal(kCancel);
    return;
  }
  if (ask && !Valid(kClose)) return;
  Application* app = App();
  Group* owner = Owner();
  if (!owner) return;
  // Ownership passes from the owner through self to the application, because destroying the window
  // here would pull it from under its own running methods.
  std::unique_ptr<View> self = owner->Remove(this);
  if (app && self) app->DeleteLater(std::move(self));
}

void Window::MoveByKeyboard() {
  Application* app = App();
  if (!app || !Owner()) return;
  SetState(kDragging, true);
  // Commands that arrive meanwhile wait until the window is in place; the mouse is ignored.
  std::vector<Event> later;
  for (;;) {
    Event e = app->GetEvent();
    if (e.type == EventType::Command) later.push_back(e);
    if (e.type != EventType::Key) continue;
    if (e.IsKey(Key::Enter) || e.IsKey(Key::Esc)) break;
    // Shift must be the only modifier; other combinations are ignored.
    const bool grow = e.key.modifiers == terminal::kShift;
    if (e.key.modifiers != terminal::kNoModifier && !grow) continue;
    int dx = 0, dy = 0;
    switch (e.key.key) {
      case Key::Left: dx = -1; break;
      case Key::Right: dx = 1; break;
      case Key::Up: dy = -1; break;
      case Key::Down: dy = 1; break;
      default: continue;
    }
    const Rect b = Bounds();
    const Point owner = Owner()->Size();
    if (grow && (flags_ & kWindowGrow)) {
      Locate({b.x1, b.y1, b.x2 + dx, b.y2 + dy});
    } else if (!grow && (flags_ & kWindowMove)) {
      // At least four columns stay visible: a window 20 wide in an 80-column owner may have x from
      // -16 to 76. The top row never leaves the owner.
      const int x = std::clamp(b.x1 + dx, 4 - b.Width(), owner.x - 4);
      const int y = std::clamp(b.y1 + dy, 0, owner.y - 1);
      Locate(Rect::Sized(x, y, b.Width(), b.Height()));
    }
  }
  SetState(kDragging, false);
  // Put back only after dragging has ended, in the order they arrived.
  for (const Event& e : later) app->PutEvent(e);
}

void Window::HandleEvent(Event& event) {
  Group::HandleEvent(event);
  // A command naming another target in info is left alone; null addresses whichever window
  // receives it.
  if (event.type == EventType::Command && (event.info == nullptr || event.info == this)) {
    switch (event.command) {
      case kClose:
        // Returns without clearing, so a command this window does not support stays unhandled for
        // the caller.
        if (!(flags_ & kWindowClose)) return;
        event.Clear();
        Close();
        return;
      case kZoom:
        if (!(flags_ & kWindowZoom)) return;
        event.Clear();
        Zoom();
        return;
      case kResize:
        if (!(flags_ & (kWindowMove | kWindowGrow))) return;
        event.Clear();
        MoveByKeyboard();
        return;
      default:
        return;
    }
  }
  if (event.IsKey(Key::Tab)) {
    SelectNext(true);
    event.Clear();
  } else if (event.IsKey(Key::Tab, terminal::kShift)) {
    SelectNext(false);
    event.Clear();
  }
}

void Window::SetState(uint16_t flag, bool on) {
  Group::SetState(flag, on);
  if ((flag & kSelected) && App()) {
    if (on) {
      EnableCommands({kNext, kPrevious});
      if (flags_ & kWindowClose) EnableCommands({kClose});
      if (flags_ & kWindowZoom) EnableCommands({kZoom});
      if (flags_ & (kWindowMove | kWindowGrow)) EnableCommands({kResize});
    } else {
      // Disabling ignores the flags, whereas enabling above follows them.
      DisableCommands({kNext, kPrevious, kClose, kZoom, kResize});
    }
  }
}

}  // namespace calcport::ui
