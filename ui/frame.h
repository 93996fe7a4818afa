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
  // Whether the marks were drawn when the screen was last drawn: only a mark the user sees
  // answers a click (an inactive window shows none, and a click there only selects it).
  bool closeShown_ = false, zoomShown_ = false;
  Point grip_;  // where the pointer holds the window, in the window's coordinates
};

}  // namespace calcport::ui
