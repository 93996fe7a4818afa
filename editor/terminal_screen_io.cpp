// The console as the toolkit's screen and input.
#include "editor/terminal_screen_io.h"

#include "platform/terminal/text_screen.h"

namespace calcport::editor {

using terminal::KeyEvent;
using terminal::MouseAction;
using terminal::MouseEvent;
using terminal::TextScreen;

namespace {
// Two presses of the left button on one cell this close together are a double click.
constexpr int64_t kDoubleClickMs = 400;
}  // namespace

ui::Point TerminalScreenIo::Size() const { return {TextScreen::kColumns, TextScreen::kRows}; }

void TerminalScreenIo::Present(const terminal::CellGrid& cells,
                               std::optional<ui::CursorShape> cursor) {
  TextScreen& screen = console_.Screen();
  screen.SetWindow(1, 1, TextScreen::kColumns, TextScreen::kRows);
  const int columns = std::min(cells.Columns(), TextScreen::kColumns);
  const int rows = std::min(cells.Rows(), TextScreen::kRows);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) screen.Put(x + 1, y + 1, cells.At(x, y));
  const bool shown = cursor && cursor->at.x >= 0 && cursor->at.x < columns && cursor->at.y >= 0 &&
                     cursor->at.y < rows;
  if (shown) screen.MoveTo(cursor->at.x + 1, cursor->at.y + 1);
  screen.SetCursorVisible(shown);
  console_.Flush();
}

std::optional<terminal::InputEvent> TerminalScreenIo::NextEvent(int timeoutMs) {
  const std::optional<KeyEvent> key = console_.ReadEvent(timeoutMs);
  if (!key) return std::nullopt;
  if (key->key != terminal::Key::Mouse) return *key;
  // The terminal reports the buttons held after each mouse report; the change tells what
  // happened.
  MouseEvent m;
  m.x = key->mouseX - 1;
  m.y = key->mouseY - 1;
  m.buttons = key->buttons;
  m.modifiers = key->modifiers;
  const uint8_t pressed = static_cast<uint8_t>(key->buttons & ~buttons_);
  const uint8_t released = static_cast<uint8_t>(buttons_ & ~key->buttons);
  buttons_ = key->buttons;
  if (pressed) {
    m.button = (pressed & 1) ? 1 : (pressed & 2) ? 2 : 4;
    m.action = MouseAction::Press;
    if (m.button == 1) {
      const int64_t now = console_.Term().NowMs();
      if (now - lastPressMs_ <= kDoubleClickMs && m.x == lastPressX_ && m.y == lastPressY_) {
        m.action = MouseAction::DoubleClick;
        lastPressMs_ = -1000000;
      } else {
        lastPressMs_ = now;
        lastPressX_ = m.x;
        lastPressY_ = m.y;
      }
    }
  } else if (released) {
    m.button = (released & 1) ? 1 : (released & 2) ? 2 : 4;
    m.action = MouseAction::Release;
  } else {
    m.action = MouseAction::Drag;
  }
  return m;
}

}  // namespace calcport::editor
