// Groups of views: ownership, Z-order, focus, drawing and the passes of an event.
#include "ui/group.h"

#include <algorithm>

#include "ui/application.h"

namespace calcport::ui {

// Keeps its views in views_ in Z-order, back first, while owned_ holds only those it must delete.
// Drawing runs from the back, hit tests and Valid from the front. Keys, pastes and commands go
// through three passes, a mouse event goes to the topmost view under the pointer, and a broadcast
// goes round until it is handled. SetCurrent and SetState together see that the current view gets
// the focus only while the group has it.
View* Group::Insert(std::unique_ptr<View> view) {
  View* raw = view.get();
  owned_.push_back(std::move(view));
  InsertBorrowed(*raw);
  return raw;
}

// Only a raw pointer is kept, so the caller must Remove the view before destroying it.
void Group::InsertBorrowed(View& view) {
  view.SetOwner(this);
  views_.push_back(&view);
  if ((view.Options() & kSelectable) && view.GetState(kVisible)) SetCurrent(&view);
  DrawView();
}

std::unique_ptr<View> Group::Remove(View* view) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end()) return nullptr;
  DrawView();
  // Done before the view is handed back, since the caller may destroy it at once.
  if (Application* app = App()) app->ForgetCapture(*view);
  if (current_ == view) {
    view->SetState(kFocused, false);
    view->SetState(kSelected, false);
    current_ = nullptr;
  }
  views_.erase(it);
  view->SetOwner(nullptr);
  // The search starts at the front, so the topmost view that can take the selection becomes
  // current. With no candidate, current_ stays null.
  if (!current_) {
    for (auto v = views_.rbegin(); v != views_.rend(); ++v)
      if (((*v)->Options() & kSelectable) && (*v)->GetState(kVisible) &&
          !(*v)->GetState(kDisabled)) {
        SetCurrent(*v);
        break;
      }
  }
  auto owned = std::find_if(owned_.begin(), owned_.end(),
                            [&](const std::unique_ptr<View>& p) { return p.get() == view; });
  // Null here means the view was borrowed: it has been taken out, but its owner still holds it.
  if (owned == owned_.end()) return nullptr;
  std::unique_ptr<View> result = std::move(*owned);
  owned_.erase(owned);
  return result;
}

void Group::SetCurrent(View* view) {
  if (current_ == view) return;
  View* previous = current_;
  current_ = view;
  if (previous) {
    // The old view loses the focus before the new one gains it, so the two are not focused
    // together.
    previous->SetState(kFocused, false);
    previous->SetState(kSelected, false);
  }
  if (view) {
    view->SetState(kSelected, true);
    if (GetState(kFocused)) view->SetState(kFocused, true);
  }
}

void Group::SelectNext(bool forwards) {
  if (views_.empty()) return;
  const int n = static_cast<int>(views_.size());
  auto found = std::find(views_.begin(), views_.end(), current_);
  // Without a current view the start lies just outside the list, so the first step lands on 0
  // going forwards or on n - 1 going backwards.
  int index = found == views_.end() ? (forwards ? -1 : n) : static_cast<int>(found - views_.begin());
  for (int step = 0; step < n; ++step) {
    // The added n keeps a backward step in range: from 0 with n = 4, -1 % 4 + 4 gives 3.
    index = ((forwards ? index + 1 : index - 1) % n + n) % n;
    View* v = views_[index];
    if ((v->Options() & kSelectable) && v->GetState(kVisible) && !v->GetState(kDisabled)) {
      v->Select();
      return;
    }
  }
}

void Group::BringToFront(View* view) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end() || it + 1 == views_.end()) return;
  views_.erase(it);
  views_.push_back(view);
  DrawView();
}

void Group::SendToBack(View* view) {
  auto it = std::find(views_.begin(), views_.end(), view);
  if (it == views_.end()) return;
  views_.erase(it);
  views_.insert(views_.begin(), view);
  DrawView();
}

View* Group::ViewAt(Point global) const {
  for (auto v = views_.rbegin(); v != views_.rend(); ++v)
    if ((*v)->GetState(kVisible) && (*v)->ContainsGlobal(global)) return *v;
  return nullptr;
}

void Group::Draw(Surface& surface) {
  DrawBackground(surface);
  for (View* v : views_) {
    if (!v->GetState(kVisible)) continue;
    const Rect b = v->Bounds();
    Surface sub = surface.Sub(b);
    v->Draw(sub);
    if (v->Options() & kShadowed) {
      // Two columns on the right and one row below, without shading a cell twice: a view at {10,
      // 5, 30, 15} shades {30, 6, 32, 16} and {12, 15, 30, 16}.
      surface.Shade({b.x2, b.y1 + 1, b.x2 + 2, b.y2 + 1});
      surface.Shade({b.x1 + 2, b.y2, b.x2, b.y2 + 1});
    }
  }
}

void Group::ForEachView(const std::function<void(View&)>& action) const {
  // A copy, so that a view may insert or remove views while it is told.
  const std::vector<View*> views = views_;
  for (View* v : views) action(*v);
}

void Group::HandleEvent(Event& event) {
  View::HandleEvent(event);
  switch (event.type) {
    case EventType::Key:
    case EventType::Paste:
    case EventType::Command: {
      const std::vector<View*> views = views_;
      phase_ = Phase::PreProcess;
      for (View* v : views)
        if (!event.Handled() && (v->Options() & kPreProcess) && v->GetState(kVisible))
          v->HandleEvent(event);
      phase_ = Phase::Focused;
      // current_ is read only now, so a view made current during the first pass gets the event. A
      // current view that also has a pass option is called again in that pass while the event
      // stays unhandled.
      if (!event.Handled() && current_ && !current_->GetState(kDisabled))
        current_->HandleEvent(event);
      phase_ = Phase::PostProcess;
      for (View* v : views)
        if (!event.Handled() && (v->Options() & kPostProcess) && v->GetState(kVisible))
          v->HandleEvent(event);
      phase_ = Phase::Focused;
      break;
    }
    case EventType::Mouse:
      // A disabled view still covers those beneath it: the event is not passed down to them.
      if (View* v = ViewAt(event.Where()); v && !v->GetState(kDisabled)) v->HandleEvent(event);
      break;
    case EventType::Broadcast:
      ForEachView([&](View& v) {
        if (!event.Handled()) v.HandleEvent(event);
      });
      break;
    case EventType::Nothing:
      break;
  }
}

bool Group::Valid(int command) {
  // Front first: a question about unsaved text starts with the window the user sees. A copy,
  // since a view may ask through a dialog that joins this group while it is asked.
  const std::vector<View*> views = views_;
  // The first refusal ends the asking, but views asked before it may already have acted, for
  // instance by saving.
  for (auto v = views.rbegin(); v != views.rend(); ++v)
    if (!(*v)->Valid(command)) return false;
  return true;
}

void Group::SetState(uint16_t flag, bool on) {
  View::SetState(flag, on);
  if ((flag & kFocused) && current_) current_->SetState(kFocused, on);
}

void Group::ChangeBounds(const Rect& bounds) {
  // Taken before the base call, which replaces the old size.
  const Point delta = bounds.Size() - Size();
  View::ChangeBounds(bounds);
  // Views are placed relative to their group, so a mere move leaves their bounds alone.
  if (delta == Point{0, 0}) return;
  for (View* v : views_) v->ChangeBounds(v->BoundsAfterOwnerResize(delta));
}

}  // namespace calcport::ui
