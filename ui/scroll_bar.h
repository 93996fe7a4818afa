// A scroll bar, vertical or horizontal (by its shape): arrows at the ends, a track and a thumb
// that shows the value. Its owner hears of every change by a broadcast.
#pragma once

#include "ui/view.h"

namespace calcport::ui {

class ScrollBar : public View {
 public:
  explicit ScrollBar(Rect bounds);

  int Value() const { return value_; }
  int Minimum() const { return min_; }
  int Maximum() const { return max_; }
  void SetValue(int value) { SetParams(value, min_, max_, page_, step_); }
  void SetRange(int min, int max) { SetParams(value_, min, max, page_, step_); }
  // The value is kept between min and max; a change is broadcast to the owner.
  void SetParams(int value, int min, int max, int page, int step);
  bool Vertical() const { return Size().x == 1; }
  // Where the thumb is, counted from the first arrow.
  int ThumbPosition() const;

  void Draw(Surface& surface) override;
  void HandleEvent(Event& event) override;

 private:
  int Length() const { return Vertical() ? Size().y : Size().x; }
  int value_ = 0, min_ = 0, max_ = 0, page_ = 1, step_ = 1;
  bool draggingThumb_ = false;
};

}  // namespace calcport::ui
