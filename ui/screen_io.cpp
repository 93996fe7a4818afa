// The headless terminal of the toolkit: a script of events on a virtual clock.
#include "ui/screen_io.h"

namespace calcport::ui {

using terminal::MouseAction;
using terminal::MouseEvent;

// Plays queued input events against a virtual clock and keeps a copy of the last picture shown.
// The script helpers all end in Push, which stamps an event with its arrival time; NextEvent moves
// the clock forward instead of sleeping and hands events out in queue order. A resize event
// changes the reported size only when it is taken, while the copied grid follows the size of what
// Present receives.
HeadlessScreenIo::HeadlessScreenIo(int columns, int rows)
    : size_{columns, rows}, screen_(columns, rows) {}

void HeadlessScreenIo::Push(terminal::InputEvent event, int afterMs) {
  // The delay counts from the later of the last arrival time and the clock: with the last event at
  // 100 and the clock at 250, a delay of 50 gives 300.
  lastQueued_ = std::max(lastQueued_, now_) + afterMs;
  script_.push_back({event, lastQueued_});
}

void HeadlessScreenIo::Key(terminal::Key key, uint8_t modifiers, int afterMs) {
  Push(terminal::KeyEvent::Of(key, modifiers), afterMs);
}

void HeadlessScreenIo::Char(uint8_t ch, uint8_t modifiers) {
  Push(terminal::KeyEvent::Char(ch, modifiers));
}

void HeadlessScreenIo::Type(std::string_view text) {
  for (char c : text) Char(static_cast<uint8_t>(c));
}

void HeadlessScreenIo::Mouse(MouseAction action, int x, int y, uint8_t button) {
  MouseEvent m;
  m.action = action;
  m.x = x;
  m.y = y;
  m.button = button;
  // No button counts as held after a release or during a wheel turn, though `button` still carries
  // the number passed in.
  m.buttons = (action == MouseAction::Release || action == MouseAction::WheelUp ||
               action == MouseAction::WheelDown)
                  ? 0
                  : button;
  Push(m);
}

void HeadlessScreenIo::Click(int x, int y) {
  Mouse(MouseAction::Press, x, y);
  Mouse(MouseAction::Release, x, y);
}

void HeadlessScreenIo::Drag(int fromX, int fromY, int toX, int toY) {
  Mouse(MouseAction::Press, fromX, fromY);
  Mouse(MouseAction::Drag, toX, toY);
  Mouse(MouseAction::Release, toX, toY);
}

void HeadlessScreenIo::ResizeTo(int columns, int rows) {
  Push(terminal::ResizeEvent{columns, rows});
}

void HeadlessScreenIo::Present(const terminal::CellGrid& cells, std::optional<CursorShape> cursor) {
  ++presents_;
  changedRows_.clear();
  for (int y = 0; y < cells.Rows(); ++y)
    if (cells.RowChanged(y)) changedRows_.push_back(y);
  if (screen_.Columns() != cells.Columns() || screen_.Rows() != cells.Rows())
    screen_.Resize(cells.Columns(), cells.Rows());
  for (int y = 0; y < cells.Rows(); ++y)
    for (int x = 0; x < cells.Columns(); ++x) screen_.Put(x, y, cells.At(x, y));
  cursor_ = cursor;
}

std::optional<terminal::InputEvent> HeadlessScreenIo::NextEvent(int timeoutMs) {
  ++waitCalls_;
  if (script_.empty()) {
    if (timeoutMs < 0) throw ScriptEnded();
    now_ += timeoutMs;
    return std::nullopt;
  }
  const Scripted next = script_.front();
  if (next.at > now_) {
    // With the clock at 40 and the event due at 100, a timeout of 50 only moves the clock to 90,
    // while one of 60 reaches the event and delivers it. A negative timeout jumps straight to it.
    if (timeoutMs >= 0 && now_ + timeoutMs < next.at) {
      now_ += timeoutMs;
      return std::nullopt;
    }
    now_ = next.at;
  }
  script_.pop_front();
  if (const auto* resize = std::get_if<terminal::ResizeEvent>(&next.event))
    size_ = {resize->columns, resize->rows};
  return next.event;
}

}  // namespace calcport::ui
