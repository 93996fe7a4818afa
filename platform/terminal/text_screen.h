// The 80x25 text screen model: cells of CP437 bytes and colours, a current window, a cursor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/cell_grid.h"

namespace calcport::terminal {

struct CursorState;

struct Rect {
  int x1, y1, x2, y2;  // 1-based screen columns and rows, inclusive
  bool operator==(const Rect&) const = default;
};

// Writes follow the rules of the PC's text-mode console: a character written in the last column
// of the window moves the cursor to the start of the next line, and a line end on the last row
// scrolls the window up by one. Window coordinates are 1-based.
class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  TextScreen();

  // Makes the screen rectangle the current window and moves the cursor to its (1,1).
  // A rectangle that does not lie on the screen is ignored.
  void SetWindow(int x1, int y1, int x2, int y2);
  Rect Window() const { return window_; }

  void SetForeground(uint8_t colour);
  void SetBackground(uint8_t colour);
  uint8_t Attribute() const { return attr_; }
  void SetAttribute(uint8_t attr) { attr_ = attr; }

  // Fills the window with spaces in the current colours; cursor to (1,1).
  void Clear();
  // Fills from the cursor to the window's right edge; the cursor stays.
  void ClearToEndOfLine();
  // Moves the cursor within the window; a position outside the window is ignored.
  void MoveTo(int column, int row);
  int CursorColumn() const { return cursorX_ - window_.x1 + 1; }
  int CursorRow() const { return cursorY_ - window_.y1 + 1; }
  int CursorScreenColumn() const { return cursorX_; }
  int CursorScreenRow() const { return cursorY_; }
  void SetCursorVisible(bool visible);
  bool CursorVisible() const { return cursorVisible_; }

  // Every byte is drawn as its CP437 glyph, control codes included; only EndLine ends a line.
  void Write(std::string_view text);
  void Write(uint8_t ch);
  // Right-aligned in a field of `width` columns: spaces in front of a shorter text,
  // a longer text written whole.
  void WriteRight(std::string_view text, int width);
  void WriteNumber(long value, int width = 0);
  // Cursor to column 1 of the next row, scrolling the window on its last row.
  void EndLine();
  void WriteLine(std::string_view text) { Write(text); EndLine(); }

  // Screen-absolute access (1-based).
  const Cell& At(int column, int row) const { return cells_.At(column - 1, row - 1); }
  void Put(int column, int row, Cell cell) { cells_.Put(column - 1, row - 1, cell); }
  // The characters of one screen row, 80 bytes.
  std::string RowText(int row) const;
  // A row as text with trailing spaces cut, convenient in tests.
  std::string RowTrimmed(int row) const;

  // The cells, with the rows changed since the last MarkPresented; and the cursor in the
  // grid's 0-based cells.
  const CellGrid& Cells() const { return cells_; }
  CursorState Cursor() const;
  // Whether anything (a cell, the cursor) changed since the last MarkPresented.
  bool Changed() const { return cells_.AnyChanged() || cursorChanged_; }
  // What is there now has been shown: the changed rows and the cursor start afresh.
  void MarkPresented();

 private:
  void ScrollUp();
  void CursorMoved();
  void Fill(int x1, int y1, int x2, int y2);  // 1-based, inclusive: spaces in the current colours

  CellGrid cells_{kColumns, kRows};
  Rect window_{1, 1, kColumns, kRows};
  int cursorX_ = 1, cursorY_ = 1;
  uint8_t attr_ = 0x07;
  bool cursorVisible_ = true;
  bool cursorChanged_ = true;
};

}  // namespace calcport::terminal
