// Static texts and labels.
#include "ui/static_text.h"

#include "platform/terminal/text_wrap.h"
#include "ui/commands.h"
#include "ui/hot_text.h"
#include "ui/palette.h"
#include "ui/window.h"

namespace calcport::ui {

// Breaks text into lines and draws it, and lets a label stand in for the control it names.
// WrapText repeats the centring mark on each line of a marked paragraph and StaticText::Draw takes
// it off again, so both must agree on it. The wrapping is done anew at each draw and so follows
// the current width. A label refers to its control by a plain pointer, which may be null and must
// not outlive the control.
std::vector<std::string> WrapText(const std::string& text, int width) {
  std::vector<std::string> lines;
  const size_t w = static_cast<size_t>(std::max(width, 1));
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const bool centred = start < end && text[start] == '\x03';
    const std::string mark = centred ? "\x03" : "";
    const size_t at = centred ? start + 1 : start;
    // An empty paragraph gets its line here, so a blank line in the text takes up a row.
    if (at == end) lines.push_back(mark);
    for (const std::string& line : terminal::WrapWords(std::string_view(text).substr(at, end - at), w))
      lines.push_back(mark + line);
    // Text that ends in '\n' goes round once more and yields a last, empty line.
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

StaticText::StaticText(Rect bounds, std::string text) : View(bounds), text_(std::move(text)) {}

void StaticText::SetText(std::string text) {
  text_ = std::move(text);
  DrawView();
}

void StaticText::Draw(Surface& s) {
  const Window* w = Window::Around(*this);
  const uint8_t attr = w ? w->Colours().text : palette::kLabel.normal;
  s.Fill(' ', attr);
  const std::vector<std::string> lines = WrapText(text_, Size().x);
  for (int y = 0; y < static_cast<int>(lines.size()) && y < Size().y; ++y) {
    const std::string& line = lines[y];
    if (!line.empty() && line[0] == '\x03') {
      // The mark takes no column: in a width of 20, a line of 5 letters starts at column (20 - 5)
      // / 2 = 7.
      const int length = static_cast<int>(line.size()) - 1;
      s.Write(std::max(0, (Size().x - length) / 2), y, std::string_view(line).substr(1), attr);
    } else {
      s.Write(0, y, line, attr);
    }
  }
}

Label::Label(Rect bounds, std::string text, View* link)
    : View(bounds), text_(std::move(text)), link_(link) {
  options_ |= kPostProcess;
}

void Label::Draw(Surface& s) {
  const palette::LabelColours& c = palette::kLabel;
  const uint8_t normal = link_ && link_->GetState(kFocused) ? c.linkFocused : c.normal;
  s.Fill(' ', normal);
  s.WriteHot(1, 0, text_, normal, c.hot);
}

void Label::HandleEvent(Event& event) {
  View::HandleEvent(event);
  if (!link_) return;
  const bool hot = event.IsAltChar() && IsHotLetter(text_, event.key.ch);
  if (hot || event.IsMouse(terminal::MouseAction::Press)) {
    link_->Select();
    event.Clear();
  } else if (event.IsBroadcast(kReceivedFocus) || event.IsBroadcast(kReleasedFocus)) {
    // The label's colour shows whether its control has the focus. The broadcast is not cleared, as
    // it may concern other views too.
    if (event.info == link_) DrawView();
  }
}

}  // namespace calcport::ui
