// A one-line text field that scrolls past its width, with a cursor, insert and overwrite, a
// selection by Shift and the mouse, and a maximum length. When it gains focus its whole text is
// selected, so that typing replaces it.
#pragma once

#include <string>

#include "ui/view.h"

namespace calcport::ui {

class InputLine : public View {
 public:
  InputLine(Rect bounds, int maxLength);

  const std::string& Data() const { return data_; }
  // Cut to the maximum length; the cursor goes to the end, nothing is selected.
  void SetData(std::string data);
  void SelectAll();
  int CursorPos() const { return cursor_; }
  int FirstPos() const { return first_; }
  int SelectionStart() const { return selStart_; }
  int SelectionEnd() const { return selEnd_; }
  bool Overwrite() const { return overwrite_; }

  void Draw(Surface& surface) override;
  void HandleEvent(Event& event) override;
  void SetState(uint16_t flag, bool on) override;

 private:
  bool HasSelection() const { return selStart_ < selEnd_; }
  void DeleteSelection();
  // Moves the cursor; with `extend` the selection grows from where it was anchored.
  void MoveTo(int position, bool extend);
  void Scroll();
  int TextWidth() const { return std::max(1, Size().x - 2); }

  std::string data_;
  int maxLength_;
  int cursor_ = 0, first_ = 0, selStart_ = 0, selEnd_ = 0, anchor_ = 0;
  bool overwrite_ = false;
};

}  // namespace calcport::ui
