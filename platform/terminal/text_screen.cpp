// The 80x25 text screen model.
#include "platform/terminal/text_screen.h"

#include "platform/terminal/terminal.h"

namespace calcport::terminal {

TextScreen::TextScreen() = default;

void TextScreen::CursorMoved() { cursorChanged_ = true; }

void TextScreen::SetWindow(int x1, int y1, int x2, int y2) {
  // Checked before anything is assigned, so a rejected rectangle leaves window and cursor as they
  // were. The other methods rely on x1 <= x2 and y1 <= y2.
  if (x1 < 1 || y1 < 1 || x2 > kColumns || y2 > kRows || x1 > x2 || y1 > y2) return;
  window_ = {x1, y1, x2, y2};
  cursorX_ = x1;
  cursorY_ = y1;
  CursorMoved();
}

void TextScreen::SetForeground(uint8_t colour) {
  // Mask 0x70 keeps the background bits: 0x17 with colour 14 becomes 0x1E.
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | (colour & 0x0F));
}

void TextScreen::SetBackground(uint8_t colour) {
  attr_ = static_cast<uint8_t>((attr_ & 0x0F) | ((colour & 0x07) << 4));
}

void TextScreen::SetCursorVisible(bool visible) {
  // Setting the same visibility again must not raise the changed flag, or Changed() would report a
  // screen with nothing new to show.
  if (visible == cursorVisible_) return;
  cursorVisible_ = visible;
  CursorMoved();
}

void TextScreen::Fill(int x1, int y1, int x2, int y2) {
  cells_.FillRect(x1 - 1, y1 - 1, x2 - 1, y2 - 1, {' ', attr_});
}

void TextScreen::Clear() {
  Fill(window_.x1, window_.y1, window_.x2, window_.y2);
  cursorX_ = window_.x1;
  cursorY_ = window_.y1;
  CursorMoved();
}

void TextScreen::ClearToEndOfLine() { Fill(cursorX_, cursorY_, window_.x2, cursorY_); }

void TextScreen::MoveTo(int column, int row) {
  const int x = window_.x1 + column - 1;
  const int y = window_.y1 + row - 1;
  if (column < 1 || row < 1 || x > window_.x2 || y > window_.y2) return;
  cursorX_ = x;
  cursorY_ = y;
  CursorMoved();
}

void TextScreen::Write(uint8_t ch) {
  cells_.Put(cursorX_ - 1, cursorY_ - 1, {ch, attr_});
  // Wraps as soon as the last column is filled, so between calls the cursor lies inside the window
  // and Write(text) finds room for at least one byte.
  if (++cursorX_ > window_.x2) EndLine();
  CursorMoved();
}

void TextScreen::Write(std::string_view text) {
  for (;;) {  // a run up to the window's right edge at a time
    const auto room = static_cast<size_t>(window_.x2 - cursorX_ + 1);
    // A text that exactly fills the row takes the path below and ends the line, as single bytes
    // would. From column 78 of 80, room is 3: "abcde" puts "abc" here and "de" on the next row.
    if (text.size() < room) {
      cells_.Write(cursorX_ - 1, cursorY_ - 1, text, attr_);
      cursorX_ += static_cast<int>(text.size());
      break;
    }
    cells_.Write(cursorX_ - 1, cursorY_ - 1, std::string_view(text.data(), room), attr_);
    text.remove_prefix(room);
    EndLine();
    if (text.empty()) break;
  }
  CursorMoved();
}

void TextScreen::WriteRight(std::string_view text, int width) {
  static constexpr std::string_view kSpaces = "                                                                                ";
  // A text as long as the field or longer gives a pad of zero or less and skips the loop; "42" in
  // width 5 gets three spaces.
  for (int pad = width - static_cast<int>(text.size()); pad > 0;) {
    const int run = pad < static_cast<int>(kSpaces.size()) ? pad : static_cast<int>(kSpaces.size());
    Write(kSpaces.substr(0, static_cast<size_t>(run)));
    pad -= run;
  }
  Write(text);
}

void TextScreen::WriteNumber(long value, int width) {
  WriteRight(std::to_string(value), width);
}

void TextScreen::EndLine() {
  cursorX_ = window_.x1;
  if (cursorY_ < window_.y2)
    ++cursorY_;
  else
    ScrollUp();
  CursorMoved();
}

void TextScreen::ScrollUp() {
  cells_.ShiftRowsUp(window_.x1 - 1, window_.y1 - 1, window_.x2 - 1, window_.y2 - 1);
  // Must follow the shift: the bottom row has to move up before it is blanked.
  Fill(window_.x1, window_.y2, window_.x2, window_.y2);
}

CursorState TextScreen::Cursor() const { return {cursorX_ - 1, cursorY_ - 1, cursorVisible_}; }

void TextScreen::MarkPresented() {
  cells_.ClearChanged();
  cursorChanged_ = false;
}

std::string TextScreen::RowText(int row) const {
  std::string text(kColumns, ' ');
  for (int x = 1; x <= kColumns; ++x) text[x - 1] = static_cast<char>(At(x, row).ch);
  return text;
}

std::string TextScreen::RowTrimmed(int row) const {
  std::string text = RowText(row);
  // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace calcport::terminal
