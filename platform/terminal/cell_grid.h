// A grid of screen cells of any size, recording which rows changed since the last look.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace calcport::terminal {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;  // foreground in bits 0-3, background in bits 4-6

  uint8_t Foreground() const { return attr & 0x0F; }
  uint8_t Background() const { return (attr >> 4) & 0x07; }
  bool operator==(const Cell&) const = default;
};

// Coordinates are 0-based: column 0..Columns()-1, row 0..Rows()-1. Every change of a cell marks
// its row, so that whoever shows the grid looks only at the rows that changed.
class CellGrid {
 public:
  CellGrid(int columns, int rows) { Resize(columns, rows); }

  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  // Keeps what fits of the old cells; every row counts as changed.
  void Resize(int columns, int rows);

  const Cell& At(int column, int row) const { return cells_[Index(column, row)]; }
  // A position outside the grid is ignored. Inline: every character drawn comes through here.
  void Put(int column, int row, Cell cell) {
    if (unsigned(column) >= unsigned(columns_) || unsigned(row) >= unsigned(rows_)) return;
    Cell& target = cells_[Index(column, row)];
    if (Same(target, cell)) return;
    target = cell;
    MarkChanged(row);
  }
  // The characters of `text` from (column, row) to the right in one colour; what lies outside
  // the row is cut.
  void Write(int column, int row, std::string_view text, uint8_t attr);
  void Fill(Cell cell);
  // Row `row` of `from`, a grid of the same width, copied into the same row of this one.
  void CopyRow(const CellGrid& from, int row);
  // Sets every cell of columns `left` to `right` and rows `top` to `bottom` (inclusive) to
  // `cell`; what lies outside the grid is left out.
  void FillRect(int left, int top, int right, int bottom, Cell cell);
  // Moves the cells of columns `left` to `right` (inclusive) one row up, from each row below
  // `top` down to `bottom`; the cells of `bottom` stay as they were. What lies outside the grid
  // is left out.
  void ShiftRowsUp(int left, int top, int right, int bottom);

  bool RowChanged(int row) const { return changed_[row] != 0; }
  bool AnyChanged() const { return anyChanged_; }
  void ClearChanged();
  // Counts every change, so a renderer can tell whether anything moved since it last drew.
  uint64_t Generation() const { return generation_; }

 private:
  // One comparison of both bytes.
  static bool Same(Cell a, Cell b) { return std::bit_cast<uint16_t>(a) == std::bit_cast<uint16_t>(b); }
  size_t Index(int column, int row) const { return size_t(row) * size_t(columns_) + size_t(column); }
  void MarkChanged(int row) {
    changed_[size_t(row)] = 1;
    anyChanged_ = true;
    ++generation_;
  }
  // Cuts the inclusive rectangle to the grid; false when nothing of it is left.
  bool Clip(int& left, int& top, int& right, int& bottom) const {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, columns_ - 1);
    bottom = std::min(bottom, rows_ - 1);
    return left <= right;
  }

  int columns_ = 0, rows_ = 0;
  std::vector<Cell> cells_;
  std::vector<uint8_t> changed_;
  bool anyChanged_ = true;
  uint64_t generation_ = 0;
};

inline void CellGrid::Write(int column, int row, std::string_view text, uint8_t attr) {
  if (row < 0 || row >= rows_ || column >= columns_) return;
  if (column < 0) {
    if (text.size() <= size_t(-column)) return;
    text.remove_prefix(size_t(-column));
    column = 0;
  }
  if (text.size() > size_t(columns_ - column)) text = text.substr(0, size_t(columns_ - column));
  const auto* from = reinterpret_cast<const uint8_t*>(text.data());
  Cell* cell = &cells_[Index(column, row)];
  Cell* const end = cell + text.size();
  while (cell != end && Same(*cell, Cell{*from, attr})) ++cell, ++from;  // as it was
  if (cell == end) return;
  for (; cell != end; ++cell, ++from) *cell = {*from, attr};
  MarkChanged(row);
}

}  // namespace calcport::terminal
