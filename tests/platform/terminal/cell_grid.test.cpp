#include "platform/terminal/cell_grid.h"

#include <gtest/gtest.h>

#include <string>

namespace calcport::terminal {
namespace {

std::string RowOf(const CellGrid& grid, int row) {
  std::string text;
  for (int x = 0; x < grid.Columns(); ++x) text += static_cast<char>(grid.At(x, row).ch);
  return text;
}

TEST(CellGrid, WrittenTextIsCutAtTheRowsEndsAndOnlyAChangeMarksTheRow) {
  struct Case { int column, row; const char* text; const char* expected; bool changed; };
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

}  // namespace
}  // namespace calcport::terminal
