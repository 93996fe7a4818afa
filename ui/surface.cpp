// Clipped drawing into a cell grid.
#include "ui/surface.h"

#include "ui/palette.h"

namespace calcport::ui {

// The clip never leaves the canvas, so writes inside it need no further check.
Surface::Surface(Canvas& grid)
    : grid_(&grid),
      size_{grid.Columns(), grid.Rows()},
      clip_{0, 0, grid.Columns(), grid.Rows()} {}

// Origin and size describe the whole rectangle even where it is partly hidden; only the clip
// shrinks. A view can therefore draw in its own coordinates, and a nested surface cannot show more
// than its parent does.
Surface Surface::Sub(const Rect& local) const {
  const Rect global = local.Moved(origin_.x, origin_.y);
  return Surface(*grid_, global.Origin(), local.Size(), clip_.Intersect(global));
}

bool Surface::Visible(int x, int y) const {
  return clip_.Contains({origin_.x + x, origin_.y + y});
}

void Surface::Put(int x, int y, terminal::Cell cell) {
  if (Visible(x, y)) grid_->Put(origin_.x + x, origin_.y + y, cell);
}

const terminal::Cell* Surface::Peek(int x, int y) const {
  if (!Visible(x, y)) return nullptr;
  return &grid_->At(origin_.x + x, origin_.y + y);
}

// Each byte takes one column; multi-byte characters are not decoded.
int Surface::Write(int x, int y, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    Put(x + static_cast<int>(i), y, static_cast<uint8_t>(text[i]), attr);
  return static_cast<int>(text.size());
}

// A tilde switches the colour and takes no column: "~F2~ Save" puts two bytes in `hot` and five in
// `normal`, and returns 7. Without a closing tilde the rest stays hot.
int Surface::WriteHot(int x, int y, std::string_view text, uint8_t normal, uint8_t hot) {
  bool inHot = false;
  int column = x;
  for (char c : text) {
    if (c == '~') {
      inHot = !inHot;
      continue;
    }
    Put(column++, y, static_cast<uint8_t>(c), inHot ? hot : normal);
  }
  return column - x;
}

void Surface::Fill(const Rect& local, uint8_t ch, uint8_t attr) {
  // Clipping the rectangle once, in grid coordinates, lets the loops write to the grid without a
  // check for each cell.
  const Rect r = local.Moved(origin_.x, origin_.y).Intersect(clip_);
  const terminal::Cell cell{ch, attr};
  for (int y = r.y1; y < r.y2; ++y)
    for (int x = r.x1; x < r.x2; ++x) grid_->Put(x, y, cell);
}

// Peek gives null outside the clip, so a shadow that reaches past the visible part is simply cut
// off.
void Surface::Shade(const Rect& local) {
  for (int y = local.y1; y < local.y2; ++y)
    for (int x = local.x1; x < local.x2; ++x)
      if (const terminal::Cell* cell = Peek(x, y)) Put(x, y, cell->ch, palette::kShadow);
}

}  // namespace calcport::ui
