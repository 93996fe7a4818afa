// The status line on the last row: items of text, key and command. An item without text is not
// drawn, but its key still works. The application hands it every key before the focused view,
// so that no view can hide one of its keys.
#pragma once

#include <string>
#include <vector>

#include "platform/terminal/keys.h"
#include "ui/view.h"

namespace calcport::ui {

struct StatusItem {
  std::string text;  // "~F2~ Save": the part between tildes in the hot colour
  terminal::KeyEvent key;
  int command = 0;
};

class StatusLine : public View {
 public:
  StatusLine(Rect bounds, std::vector<StatusItem> items);

  const std::vector<StatusItem>& Items() const { return items_; }
  // The item drawn under a screen cell, or -1.
  int ItemAt(Point global) const;
  // The command of the key when an item has it and the command is enabled, else 0.
  int CommandOf(const terminal::KeyEvent& key) const;

  // A line of text shown in place of the items until the next key.
  void SetNotice(std::string text);
  const std::string& Notice() const { return notice_; }

  void Draw(Surface& surface) override;
  void HandleEvent(Event& event) override;

 private:
  std::vector<StatusItem> items_;
  std::string notice_;
  int pressed_ = -1;  // the item held down with the mouse
};

}  // namespace calcport::ui
