// Input lines.
#include "ui/input_line.h"

#include <algorithm>

#include "ui/palette.h"

namespace calcport::ui {

using terminal::Key;
using terminal::kShift;
using terminal::MouseAction;

// Edits one line of text in a field that scrolls sideways. MoveTo keeps the cursor, the fixed end
// anchor_ and the half-open selection selStart_ to selEnd_ in step and inside the text. Key and
// mouse handling changes the text or position first, then calls Scroll to bring the cursor into
// view, and then redraws. Positions are byte offsets, drawn one byte to a cell.
InputLine::InputLine(Rect bounds, int maxLength) : View(bounds), maxLength_(std::max(0, maxLength)) {
  options_ |= kSelectable;
  ShowCursor();
  SetCursor(1, 0);
}

void InputLine::SetData(std::string data) {
  if (static_cast<int>(data.size()) > maxLength_) data.resize(static_cast<size_t>(maxLength_));
  data_ = std::move(data);
  cursor_ = static_cast<int>(data_.size());
  // All three at the cursor means an empty selection.
  selStart_ = selEnd_ = anchor_ = cursor_;
  first_ = 0;
  Scroll();
  DrawView();
}

void InputLine::SelectAll() {
  selStart_ = 0;
  selEnd_ = cursor_ = static_cast<int>(data_.size());
  anchor_ = 0;
  Scroll();
  DrawView();
}

void InputLine::Scroll() {
  // The cursor stays inside the field, which shows TextWidth() characters from first_ on and
  // may stand on the arrow column just after them.
  if (first_ > cursor_) first_ = cursor_;
  // With a text width of 10 and the cursor at 15, first_ becomes 5 and the cursor stands in column
  // 11.
  first_ = std::max(first_, cursor_ - TextWidth());
  first_ = std::max(0, first_);
  SetCursor(cursor_ - first_ + 1, 0);
}

// Leaves scrolling and redrawing to the caller.
void InputLine::DeleteSelection() {
  if (!HasSelection()) return;
  data_.erase(static_cast<size_t>(selStart_), static_cast<size_t>(selEnd_ - selStart_));
  cursor_ = selStart_;
  selEnd_ = selStart_;
  anchor_ = cursor_;
}

void InputLine::MoveTo(int position, bool extend) {
  // Callers rely on this clamp: they pass cursor_ - 1 at the start of the text, or a mouse
  // position outside it.
  position = std::clamp(position, 0, static_cast<int>(data_.size()));
  // When extending, the anchor stays: from anchor 5 a move to 2 selects 2 up to 5. Otherwise it
  // follows and the selection is empty.
  if (!extend) anchor_ = position;
  cursor_ = position;
  selStart_ = std::min(anchor_, cursor_);
  selEnd_ = std::max(anchor_, cursor_);
}

void InputLine::SetState(uint16_t flag, bool on) {
  // Worked out before the base call, after which the flag would already be set.
  const bool gained = (flag & kFocused) && on && !GetState(kFocused);
  View::SetState(flag, on);
  // With everything selected, the first typed character replaces the old text.
  if (gained) SelectAll();
}

void InputLine::Draw(Surface& s) {
  const palette::InputColours& c = palette::kInput;
  const int width = Size().x;
  s.Fill(' ', c.text);
  const int shown = std::min(TextWidth(), static_cast<int>(data_.size()) - first_);
  for (int i = 0; i < shown; ++i) {
    const int at = first_ + i;
    const bool selected = GetState(kFocused) && at >= selStart_ && at < selEnd_;
    s.Put(1 + i, 0, static_cast<uint8_t>(data_[at]), selected ? c.selected : c.text);
  }
  if (first_ > 0) s.Put(0, 0, 0x11, c.arrows);
  if (static_cast<int>(data_.size()) - first_ > TextWidth()) s.Put(width - 1, 0, 0x10, c.arrows);
}

void InputLine::HandleEvent(Event& event) {
  View::HandleEvent(event);
  if (!GetState(kSelected)) return;
  if (event.type == EventType::Mouse) {
    // Text begins in column 1, so with first_ at 5 a click in column 3 gives position 7.
    const int position = first_ + MakeLocal(event.Where()).x - 1;
    switch (event.mouse.action) {
      case MouseAction::Press:
        MoveTo(position, (event.mouse.modifiers & kShift) != 0);
        CaptureMouse();
        break;
      case MouseAction::Drag:
        // Dragging past an end scrolls the text.
        MoveTo(position, true);
        break;
      case MouseAction::DoubleClick:
        SelectAll();
        break;
      case MouseAction::Release:
        break;
      default:
        return;
    }
    Scroll();
    DrawView();
    event.Clear();
    return;
  }
  if (event.type != EventType::Key) return;
  const terminal::KeyEvent& k = event.key;
  const bool shift = (k.modifiers & kShift) != 0;
  const int length = static_cast<int>(data_.size());
  switch (k.key) {
    case Key::Left: MoveTo(cursor_ - 1, shift); break;
    case Key::Right: MoveTo(cursor_ + 1, shift); break;
    case Key::Home: MoveTo(0, shift); break;
    case Key::End: MoveTo(length, shift); break;
    case Key::Ins: overwrite_ = !overwrite_; SetState(kCursorBlock, overwrite_); break;
    case Key::Backspace:
      if (HasSelection()) {
        DeleteSelection();
      } else if (cursor_ > 0) {
        data_.erase(static_cast<size_t>(cursor_ - 1), 1);
        MoveTo(cursor_ - 1, false);
      }
      break;
    case Key::Del:
      if (HasSelection()) DeleteSelection();
      else if (cursor_ < length) data_.erase(static_cast<size_t>(cursor_), 1);
      // The cursor stays where it is; the call makes the anchor and selection collapse onto it.
      MoveTo(cursor_, false);
      break;
    case Key::Char:
      if (k.modifiers == terminal::kCtrl && (k.ch == 'y' || k.ch == 'Y')) {
        data_.clear();
        MoveTo(0, false);
        first_ = 0;
        break;
      }
      if (!event.IsPrintable()) return;
      // Comes before the length test, so typing over a selection works even in a full line.
      DeleteSelection();
      if (overwrite_ && cursor_ < static_cast<int>(data_.size())) {
        // Replacing does not lengthen the text, so the limit is not tested here; at the end of the
        // text the character is inserted instead.
        data_[static_cast<size_t>(cursor_)] = static_cast<char>(k.ch);
      } else if (static_cast<int>(data_.size()) < maxLength_) {
        data_.insert(data_.begin() + cursor_, static_cast<char>(k.ch));
      } else {
        // The text stays as it was, but the key is still used up.
        Beep();
        break;
      }
      MoveTo(cursor_ + 1, false);
      break;
    default:
      // Returning without Clear leaves keys such as Down to the later pass, where the history
      // button takes them.
      return;
  }
  Scroll();
  DrawView();
  event.Clear();
}

}  // namespace calcport::ui
