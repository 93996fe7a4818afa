// The frame of a window: the border, the title, the close and zoom marks, the window number and
// the resize corner; it moves and resizes its window under the mouse.
#pragma once

#include "ui/view.h"

namespace calcport::ui {

class Window;

class Frame : public View {
 public:
  explicit Frame(Rect bounds);

  void Draw(Surface& surface) override;
  void HandleEvent(Event& event) override;

 private:
  Window& Owner() const;
  enum class Drag { None, Move, Resize };
  Drag drag_ = Drag::None;
  Point grip_;  // where the pointer holds the window, in the window's coordinates
};

}  // namespace calcport::ui
