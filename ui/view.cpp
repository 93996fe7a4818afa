// The base view.
#include "ui/view.h"

#include "ui/application.h"
#include "ui/group.h"

namespace calcport::ui {

// Keeps a view's place and state flags, supplies default event handling and ties the view to the
// program through its chain of owners. Bounds are relative to the owner, so screen positions come
// from adding up origins along that chain. Redraws, posted events, modal ends and mouse capture
// are requests to the application at the top; while a view is not under one, they are dropped.
View::View(Rect bounds) : bounds_(bounds) {}

void View::SizeLimits(Point& min, Point& max) const {
  min = {0, 0};
  max = owner_ ? owner_->Size() : Point{10000, 10000};
}

void View::Locate(Rect bounds) {
  Point min, max;
  SizeLimits(min, max);
  // The top left corner stays and the far edges give way: a width of 100 with a maximum of 80
  // becomes 80. If the maximum is below the minimum, the minimum wins, which also keeps the bounds
  // of clamp in order.
  bounds.x2 = bounds.x1 + std::clamp(bounds.Width(), min.x, std::max(min.x, max.x));
  bounds.y2 = bounds.y1 + std::clamp(bounds.Height(), min.y, std::max(min.y, max.y));
  if (bounds == bounds_) return;
  ChangeBounds(bounds);
  DrawView();
}

void View::ChangeBounds(const Rect& bounds) { bounds_ = bounds; }

Rect View::BoundsAfterOwnerResize(Point delta) const {
  Rect r = bounds_;
  // Moving both edges shifts the view, moving only the high one stretches it: with delta.x = 5,
  // columns 10 to 20 become 15 to 25 or 10 to 25.
  if (growMode_ & kGrowLoX) r.x1 += delta.x;
  if (growMode_ & kGrowHiX) r.x2 += delta.x;
  if (growMode_ & kGrowLoY) r.y1 += delta.y;
  if (growMode_ & kGrowHiY) r.y2 += delta.y;
  return r;
}

void View::HandleEvent(Event& event) {
  // A click on a selectable view that is not yet current selects it; the view still sees it.
  if (event.IsMouse(terminal::MouseAction::Press) && (options_ & kSelectable) &&
      !GetState(kSelected) && !GetState(kDisabled))
    Select();
}

bool View::Valid(int) { return true; }

void View::SetState(uint16_t flag, bool on) {
  const uint16_t before = state_;
  state_ = on ? (state_ | flag) : (state_ & ~flag);
  // Stopping here when nothing changed avoids repeated focus broadcasts and needless redraws.
  if (state_ == before) return;
  if ((flag & kFocused) && owner_) {
    // The new state is already stored, so a handler that asks this view for its focus gets the new
    // answer.
    Event e = Event::OfBroadcast(on ? kReceivedFocus : kReleasedFocus, this);
    owner_->HandleEvent(e);
  }
  DrawView();
}

void View::SetOptions(uint16_t flags, bool on) {
  options_ = on ? (options_ | flags) : (options_ & ~flags);
}

void View::Select() {
  if (!owner_ || !(options_ & kSelectable)) return;
  if (options_ & kTopSelect) owner_->BringToFront(this);
  owner_->SetCurrent(this);
}

const palette::WindowColours& View::Colours() const {
  for (const View* v = this; v; v = v->owner_)
    if (const palette::WindowColours* own = v->OwnColours()) return *own;
  return palette::kBlueWindow;
}

Application* View::App() const {
  const View* v = this;
  while (v->owner_) v = v->owner_;
  // The top of the chain may be some other view, for instance in a dialog not yet inserted; the
  // cast then gives null, which callers must check.
  return dynamic_cast<Application*>(const_cast<View*>(v));
}

Point View::MakeGlobal(Point local) const {
  Point p = local + bounds_.Origin();
  // A view at (2, 1) in a window at (10, 5) on a desktop at (0, 1) has its corner at (12, 7) on
  // screen.
  for (const Group* g = owner_; g; g = g->Owner()) p = p + g->Bounds().Origin();
  return p;
}

Point View::MakeLocal(Point global) const { return global - MakeGlobal({0, 0}); }

bool View::ContainsGlobal(Point global) const { return Extent().Contains(MakeLocal(global)); }

void View::DrawView() {
  if (Application* app = App()) app->RequestRedraw();
}

void View::PutEvent(const Event& event) {
  if (Application* app = App()) app->PutEvent(event);
}

bool View::CommandEnabled(int command) const {
  const Application* app = App();
  // Without an application, every command counts as enabled.
  return !app || app->Commands().Enabled(command);
}

void View::EnableCommands(std::initializer_list<int> commands) {
  if (Application* app = App()) app->EnableCommands(commands);
}

void View::DisableCommands(std::initializer_list<int> commands) {
  if (Application* app = App()) app->DisableCommands(commands);
}

void View::EndModal(int command) {
  if (Application* app = App()) app->EndModal(command);
}

void View::CaptureMouse() {
  if (Application* app = App()) app->CaptureMouse(this);
  // The flag changes through SetState, so starting or ending a capture also asks for a redraw.
  SetState(kDragging, true);
}

void View::ReleaseMouse() {
  if (Application* app = App()) app->CaptureMouse(nullptr);
  SetState(kDragging, false);
}

void View::Beep() {
  if (Application* app = App()) app->Term().Bell();
}

}  // namespace calcport::ui
