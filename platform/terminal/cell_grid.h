// A grid of screen cells of any size, recording which rows changed since the last look.
#pragma once

#include <cstddef>
#include <cstdint>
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
  // A position outside the grid is ignored.
  void Put(int column, int row, Cell cell);
  void Fill(Cell cell);

  bool RowChanged(int row) const { return changed_[row] != 0; }
  bool AnyChanged() const { return anyChanged_; }
  void ClearChanged();
  // Counts every change, so a renderer can tell whether anything moved since it last drew.
  uint64_t Generation() const { return generation_; }

 private:
  size_t Index(int column, int row) const { return size_t(row) * size_t(columns_) + size_t(column); }

  int columns_ = 0, rows_ = 0;
  std::vector<Cell> cells_;
  std::vector<uint8_t> changed_;
  bool anyChanged_ = true;
  uint64_t generation_ = 0;
};

}  // namespace calcport::terminal
