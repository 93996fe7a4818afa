/*
 * Checks that a grid of coloured characters cuts writes, shifts, fills and row copies to its own
 * bounds, and marks a row as changed only when one of its cells really differs. The tests set up
 * some text, call ClearChanged so that the setup's own marks are gone, run one operation, then
 * compare the row text and the marks. Resizing is the exception: it marks every row.
 */
#include "platform/terminal/cell_grid.h"

#include <gtest/gtest.h>

#include <string>

namespace calcport::terminal {
namespace {

std::string RowOf(const CellGrid& grid, int row) {
  std::string text;
  // Only characters are compared here; colours need a check of the whole Cell.
  for (int x = 0; x < grid.Columns(); ++x) text += static_cast<char>(grid.At(x, row).ch);
  return text;
}

TEST(CellGrid, WrittenTextIsCutAtTheRowsEndsAndOnlyAChangeMarksTheRow) {
  struct Case { int column, row; const char* text; const char* expected; bool changed; };
  // With "abcd" at column -2, "a" and "b" fall on columns -2 and -1 and are dropped, so "c" lands
  // in column 0.
  const Case cases[] = {
      {1, 0, "abc", " abc  ", true},
      {-2, 0, "abcd", "cd    ", true},  // starts left of the grid
      {4, 0, "abcd", "    ab", true},   // runs past its right edge
      {-5, 0, "abc", "      ", false},
      {6, 0, "abc", "      ", false},
      {0, 3, "abc", "      ", false},   // below the grid
  };
  for (const Case& c : cases) {
    CellGrid grid(6, 2);
    grid.ClearChanged();
    grid.Write(c.column, c.row, c.text, 0x07);
    EXPECT_EQ(RowOf(grid, 0), c.expected) << c.column << " " << c.text;
    EXPECT_EQ(grid.AnyChanged(), c.changed) << c.column << " " << c.text;
  }
  CellGrid grid(6, 2);
  grid.Write(0, 1, "same", 0x1E);
  grid.ClearChanged();
  grid.Write(0, 1, "same", 0x1E);
  EXPECT_FALSE(grid.RowChanged(1));
  grid.Write(0, 1, "same", 0x1F);  // the colour alone
  EXPECT_TRUE(grid.RowChanged(1));
  EXPECT_FALSE(grid.RowChanged(0));
}

TEST(CellGrid, ShiftAndFillTouchOnlyTheirColumnsAndMarkOnlyRowsThatChanged) {
  // Rows "abcd", "efgh", "efgh", "ijkl" of a 4x4 grid; the rectangle is cut to the grid.
  struct Case {
    const char* what;
    bool shift;
    int left, top, right, bottom;
    const char* rows[4];
    bool changed[4];
  };
  // Each row of the rectangle takes the row below it, and the last one keeps its text. In the
  // first case columns 1-2 of row 0 become "fg" and those of row 2 become "jk"; row 1 receives the
  // "fg" it already had, so it stays unmarked. A one-row rectangle has nothing to take.
  const Case cases[] = {
      {"shift inner columns", true, 1, 0, 2, 3, {"afgd", "efgh", "ejkh", "ijkl"}, {1, 0, 1, 0}},
      {"shift from past the edges", true, -3, 1, 9, 9, {"abcd", "efgh", "ijkl", "ijkl"}, {0, 0, 1, 0}},
      {"shift of one row", true, 0, 2, 3, 2, {"abcd", "efgh", "efgh", "ijkl"}, {0, 0, 0, 0}},
      {"fill a block", false, 1, 1, 2, 2, {"abcd", "e..h", "e..h", "ijkl"}, {0, 1, 1, 0}},
      {"fill past the edges", false, -1, 3, 9, 9, {"abcd", "efgh", "efgh", "...."}, {0, 0, 0, 1}},
      {"fill left of the grid", false, -5, 0, -1, 3, {"abcd", "efgh", "efgh", "ijkl"}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    CellGrid grid(4, 4);
    const char* start[] = {"abcd", "efgh", "efgh", "ijkl"};
    for (int y = 0; y < 4; ++y) grid.Write(0, y, start[y], 0x07);
    grid.ClearChanged();
    if (c.shift)
      grid.ShiftRowsUp(c.left, c.top, c.right, c.bottom);
    else
      grid.FillRect(c.left, c.top, c.right, c.bottom, {'.', 0x07});
    for (int y = 0; y < 4; ++y) {
      EXPECT_EQ(RowOf(grid, y), c.rows[y]) << c.what << ", row " << y;
      EXPECT_EQ(grid.RowChanged(y), c.changed[y]) << c.what << ", row " << y;
    }
  }
  CellGrid grid(3, 1);
  grid.Fill({'x', 0x07});
  grid.ClearChanged();
  grid.FillRect(0, 0, 2, 0, {'x', 0x07});
  EXPECT_FALSE(grid.AnyChanged());
  grid.FillRect(2, 0, 2, 0, {'x', 0x1E});  // the colour alone
  EXPECT_TRUE(grid.RowChanged(0));

  CellGrid copy(3, 2);
  copy.Write(0, 1, "xx", 0x07);
  copy.ClearChanged();
  // The row brings its colours along: column 2 arrives with the 0x1E set by the last fill.
  copy.CopyRow(grid, 0);
  EXPECT_EQ(copy.At(2, 0), (Cell{'x', 0x1E}));
  EXPECT_EQ(RowOf(copy, 0), "xxx");
  EXPECT_TRUE(copy.RowChanged(0));
  copy.ClearChanged();
  copy.CopyRow(grid, 0);
  copy.CopyRow(grid, 1);      // not in the grid copied from
  copy.CopyRow(CellGrid(4, 2), 1);  // another width
  EXPECT_FALSE(copy.AnyChanged());
  EXPECT_EQ(RowOf(copy, 1), "xx ");
}

TEST(CellGrid, AResizeKeepsWhatFitsAndBlanksTheRest) {
  // A null entry stands for a row the resized grid no longer has; the loop ends at c.rows and does
  // not read it.
  struct Case { int columns, rows; const char* rows_after[3]; };
  const Case cases[] = {
      {2, 1, {"ab", nullptr, nullptr}},
      {4, 3, {"abc ", "def ", "    "}},
      {3, 2, {"abc", "def", nullptr}},
  };
  for (const Case& c : cases) {
    CellGrid grid(3, 2);
    grid.Write(0, 0, "abc", 0x1E);
    grid.Write(0, 1, "def", 0x07);
    grid.ClearChanged();
    grid.Resize(c.columns, c.rows);
    for (int y = 0; y < c.rows; ++y) {
      EXPECT_EQ(RowOf(grid, y), c.rows_after[y]) << c.columns << "x" << c.rows << ", row " << y;
      // Holds even for the 3x2 case, where the size and the text stay the same.
      EXPECT_TRUE(grid.RowChanged(y));
    }
    EXPECT_EQ(grid.At(0, 0), (Cell{'a', 0x1E}));
  }
}

}  // namespace
}  // namespace calcport::terminal
