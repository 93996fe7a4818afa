// Fixed text in a dialog, and labels that name a control and focus it by their hot letter.
#pragma once

#include <string>
#include <vector>

#include "ui/view.h"

namespace calcport::ui {

// Wraps the text at spaces to lines of at most `width` columns. A '\n' ends a line; a line
// that starts with '\x03' is centred (the mark itself is kept on the line, for drawing).
std::vector<std::string> WrapText(const std::string& text, int width);

class StaticText : public View {
 public:
  StaticText(Rect bounds, std::string text);
  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  void Draw(Surface& surface) override;

 private:
  std::string text_;
};

class Label : public View {
 public:
  Label(Rect bounds, std::string text, View* link);
  View* Link() const { return link_; }
  void Draw(Surface& surface) override;
  void HandleEvent(Event& event) override;

 private:
  std::string text_;
  View* link_;
};

}  // namespace calcport::ui
