// A grid of screen cells of any size with changed-row tracking.
#include "platform/terminal/cell_grid.h"

#include <algorithm>

namespace calcport::terminal {

void CellGrid::Resize(int columns, int rows) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  std::vector<Cell> cells(size_t(columns) * size_t(rows));
  for (int y = 0; y < std::min(rows, rows_); ++y)
    for (int x = 0; x < std::min(columns, columns_); ++x)
      cells[size_t(y) * size_t(columns) + size_t(x)] = At(x, y);
  columns_ = columns;
  rows_ = rows;
  cells_ = std::move(cells);
  changed_.assign(size_t(rows), 1);
  anyChanged_ = true;
  ++generation_;
}

void CellGrid::Fill(Cell cell) {
  for (int y = 0; y < rows_; ++y)
    for (int x = 0; x < columns_; ++x) Put(x, y, cell);
}

void CellGrid::ClearChanged() {
  std::fill(changed_.begin(), changed_.end(), 0);
  anyChanged_ = false;
}

}  // namespace calcport::terminal
