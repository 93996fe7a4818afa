// A plain grid of cells that views draw into, back to front, before the finished picture is
// copied onto the grid the terminal shows. It tracks nothing, so that overdraw stays cheap.
#pragma once

#include <vector>

#include "platform/terminal/text_screen.h"

namespace calcport::ui {

class Canvas {
 public:
  Canvas(int columns, int rows) { Resize(columns, rows); }

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  void Resize(int columns, int rows) {
    columns_ = columns > 0 ? columns : 1;
    rows_ = rows > 0 ? rows : 1;
    cells_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), terminal::Cell{});
  }
  // The caller keeps to 0 <= column < Columns() and 0 <= row < Rows().
  const terminal::Cell& At(int column, int row) const { return cells_[Index(column, row)]; }
  void Put(int column, int row, terminal::Cell cell) { cells_[Index(column, row)] = cell; }

 private:
  size_t Index(int column, int row) const {
    return static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
  }
  int columns_ = 1, rows_ = 1;
  std::vector<terminal::Cell> cells_;
};

}  // namespace calcport::ui
