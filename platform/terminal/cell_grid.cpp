// A grid of screen cells of any size with changed-row tracking.
#include "platform/terminal/cell_grid.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace calcport::terminal {

// Cells lie row after row in one vector, with one changed mark for each row beside it. The bulk
// operations compare before they write and mark a row only when a cell in it differs, so a
// renderer can skip rows that were redrawn with the same content. Resize marks every row even at
// the same size. ClearChanged resets the marks but leaves the generation count, which only grows.
static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>,
              "rows of cells are compared and copied as bytes");

void CellGrid::Resize(int columns, int rows) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  if (columns != columns_ || rows != rows_) {  // at the same size every cell stays
    std::vector<Cell> cells(size_t(columns) * size_t(rows), Cell{});
    const size_t kept = size_t(std::min(columns, columns_)) * sizeof(Cell);
    // Index works with columns_, so the old width must stand until the rows are copied. During
    // construction the old size is 0 by 0 and nothing is copied.
    for (int y = 0; y < std::min(rows, rows_); ++y)
      std::memcpy(&cells[size_t(y) * size_t(columns)], &cells_[Index(0, y)], kept);
    columns_ = columns;
    rows_ = rows;
    cells_ = std::move(cells);
  }
  changed_.assign(size_t(rows), 1);
  anyChanged_ = true;
  ++generation_;
}

void CellGrid::Fill(Cell cell) { FillRect(0, 0, columns_ - 1, rows_ - 1, cell); }

void CellGrid::FillRect(int left, int top, int right, int bottom, Cell cell) {
  if (!Clip(left, top, right, bottom)) return;
  for (int y = top; y <= bottom; ++y) {
    Cell* const first = &cells_[Index(left, y)];
    Cell* const last = first + (right - left + 1);
    Cell* const differs = std::find_if(first, last, [cell](Cell c) { return !Same(c, cell); });
    if (differs == last) continue;  // as it was
    std::fill(differs, last, cell);
    MarkChanged(y);
  }
}

void CellGrid::ShiftRowsUp(int left, int top, int right, int bottom) {
  if (!Clip(left, top, right, bottom)) return;
  const size_t bytes = size_t(right - left + 1) * sizeof(Cell);
  // Going downwards reads each row before the next pass overwrites it; going upwards would spread
  // the bottom row over the whole rectangle.
  for (int y = top; y < bottom; ++y) {
    Cell* to = &cells_[Index(left, y)];
    const Cell* from = &cells_[Index(left, y + 1)];
    if (std::memcmp(to, from, bytes) == 0) continue;
    std::memcpy(to, from, bytes);
    MarkChanged(y);
  }
}

void CellGrid::CopyRow(const CellGrid& from, int row) {
  // As unsigned, a negative row becomes a huge number, so one test covers both ends.
  if (from.columns_ != columns_ || unsigned(row) >= unsigned(rows_) ||
      unsigned(row) >= unsigned(from.rows_))
    return;
  const size_t bytes = size_t(columns_) * sizeof(Cell);
  Cell* to = &cells_[Index(0, row)];
  const Cell* source = &from.cells_[from.Index(0, row)];
  if (std::memcmp(to, source, bytes) == 0) return;
  std::memcpy(to, source, bytes);
  MarkChanged(row);
}

void CellGrid::ClearChanged() {
  std::fill(changed_.begin(), changed_.end(), 0);
  anyChanged_ = false;
}

}  // namespace calcport::terminal
