// A clipped, offset window onto a canvas: each view draws through one, in its own
// coordinates, and cannot touch a cell outside what is visible of it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/terminal/text_screen.h"
#include "ui/canvas.h"
#include "ui/geometry.h"

namespace calcport::ui {

class Surface {
 public:
  explicit Surface(Canvas& canvas);

  // The surface of a rectangle given in this surface's coordinates, clipped to this one.
  Surface Sub(const Rect& local) const;
  int Width() const { return size_.x; }
  int Height() const { return size_.y; }

  void Put(int x, int y, terminal::Cell cell);
  void Put(int x, int y, uint8_t ch, uint8_t attr) { Put(x, y, terminal::Cell{ch, attr}); }
  // Nothing for a cell outside the grid or the clip.
  const terminal::Cell* Peek(int x, int y) const;
  // Writes the bytes in one colour; returns the columns written (clipped or not).
  int Write(int x, int y, std::string_view text, uint8_t attr);
  // Writes a "~X~" text: the marked letters in `hot`, the rest in `normal`.
  int WriteHot(int x, int y, std::string_view text, uint8_t normal, uint8_t hot);
  void Fill(const Rect& local, uint8_t ch, uint8_t attr);
  void Fill(uint8_t ch, uint8_t attr) { Fill({0, 0, size_.x, size_.y}, ch, attr); }
  // Turns the cells dark grey on black and keeps their characters: the shadow of a view.
  void Shade(const Rect& local);

 private:
  Surface(Canvas& grid, Point origin, Point size, Rect clip)
      : grid_(&grid), origin_(origin), size_(size), clip_(clip) {}
  bool Visible(int x, int y) const;

  Canvas* grid_;
  Point origin_;  // of this surface on the grid
  Point size_;
  Rect clip_;     // on the grid
};

}  // namespace calcport::ui
