// A view that owns other views in Z-order, keeps one of them current, draws them back to front
// and passes events to them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ui/view.h"

namespace calcport::ui {

class Group : public View {
 public:
  enum class Phase { Focused, PreProcess, PostProcess };

  explicit Group(Rect bounds) : View(bounds) {}

  // Inserts on top of the others and returns the view. Selectable views become current.
  View* Insert(std::unique_ptr<View> view);
  template <class T>
  T* Add(std::unique_ptr<T> view) {
    T* raw = view.get();
    Insert(std::move(view));
    return raw;
  }
  // Inserts a view that someone else owns (a dialog run modally by its caller).
  void InsertBorrowed(View& view);
  // Takes the view out; gives it back when this group owned it.
  std::unique_ptr<View> Remove(View* view);

  // Back to front.
  const std::vector<View*>& Subviews() const { return views_; }
  View* Current() const { return current_; }
  void SetCurrent(View* view);
  // Selects the next (or previous) selectable view in insertion order, going round.
  void SelectNext(bool forwards);
  void BringToFront(View* view);
  void SendToBack(View* view);
  // The topmost visible view under a screen cell.
  View* ViewAt(Point global) const;
  // Which pass of a key or command is running: buttons and labels take their hot letters
  // without Alt only after the focused view left them.
  Phase CurrentPhase() const { return phase_; }

  void Draw(Surface& surface) override;
  void HandleEvent(Event& event) override;
  bool Valid(int command) override;
  void SetState(uint16_t flag, bool on) override;
  void ChangeBounds(const Rect& bounds) override;

 protected:
  virtual void DrawBackground(Surface&) {}
  // A group's own keys are handled after its views had them.
  void ForEachView(const std::function<void(View&)>& action) const;

 private:
  std::vector<View*> views_;
  std::vector<std::unique_ptr<View>> owned_;
  View* current_ = nullptr;
  Phase phase_ = Phase::Focused;
};

}  // namespace calcport::ui
