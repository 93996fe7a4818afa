// The headless terminal: a script of events on a virtual clock, and what was presented.
#include "platform/terminal/headless_terminal.h"

#include <algorithm>

namespace calcport::terminal {

// Plays scripted events against a virtual clock and keeps what was presented in a grid of its own.
// Push gives each event a due time, and NextEvent hands it out once the clock gets there; waits
// and Sleep move the clock instead of blocking. Events tied to a poll count wait in a second queue
// until NextEvent moves them behind the timed ones. The mutex guards both queues, so another
// thread can push while the program runs.
HeadlessTerminal::HeadlessTerminal(int columns, int rows)
    : size_{columns, rows}, shown_(columns, rows) {}

void HeadlessTerminal::Present(const CellGrid& cells, const CursorState& cursor) {
  ++presents_;
  changedRows_.clear();
  // Changed marks tell only what moved within one grid. When another grid is presented, or the
  // size differs, every row has to be copied.
  const bool whole = lastGrid_ != &cells || shown_.Columns() != cells.Columns() ||
                     shown_.Rows() != cells.Rows();
  // CopyRow ignores a grid of another width, so the sizes must match before the loop.
  if (whole) shown_.Resize(cells.Columns(), cells.Rows());
  for (int y = 0; y < cells.Rows(); ++y) {
    const bool changed = cells.RowChanged(y);
    if (changed) changedRows_.push_back(y);
    if (!whole && !changed) continue;
    ++rowsDrawn_;
    shown_.CopyRow(cells, y);
  }
  lastGrid_ = &cells;
  cursor_ = cursor;
}

ScreenSize HeadlessTerminal::Size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

void HeadlessTerminal::Resize(int columns, int rows) {
  {
    std::lock_guard lock(mutex_);
    size_ = {columns, rows};
  }
  // Push takes the same mutex, which is not recursive, so the lock above has to be released first.
  Push(ResizeEvent{columns, rows});
}

void HeadlessTerminal::Push(const InputEvent& event, int afterMs) {
  std::lock_guard lock(mutex_);
  // Delays add up: at time 0, pushes with afterMs 50 and then 30 arrive at 50 and 80.
  lastQueuedMs_ = std::max(lastQueuedMs_, nowMs_) + afterMs;
  keys_.push_back({event, lastQueuedMs_});
}

void HeadlessTerminal::Type(std::string_view bytes) {
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b == 0x0D) PushKey(Key::Enter);
    else if (b == 0x1B) PushKey(Key::Esc);
    else if (b == 0x08) PushKey(Key::Backspace);
    else PushChar(b);
  }
}

void HeadlessTerminal::Mouse(MouseAction action, int x, int y, uint8_t button) {
  MouseEvent m;
  m.action = action;
  m.x = x;
  m.y = y;
  m.button = button;
  const bool up = action == MouseAction::Release || action == MouseAction::WheelUp ||
                  action == MouseAction::WheelDown;
  // These are the buttons still held after the event, so a release or a wheel step leaves none.
  m.buttons = up ? 0 : button;
  Push(m);
}

void HeadlessTerminal::Click(int x, int y) {
  Mouse(MouseAction::Press, x, y);
  Mouse(MouseAction::Release, x, y);
}

void HeadlessTerminal::Drag(int fromX, int fromY, int toX, int toY) {
  Mouse(MouseAction::Press, fromX, fromY);
  Mouse(MouseAction::Drag, toX, toY);
  Mouse(MouseAction::Release, toX, toY);
}

void HeadlessTerminal::PushAfterPolls(uint64_t polls, const InputEvent& event) {
  std::lock_guard lock(mutex_);
  delayed_.emplace_back(polls_ + polls, event);
}

bool HeadlessTerminal::ScriptEmpty() const {
  std::lock_guard lock(mutex_);
  return keys_.empty() && delayed_.empty();
}

bool HeadlessTerminal::NextEvent(InputEvent& event, int timeoutMs) {
  std::lock_guard lock(mutex_);
  ++polls_;
  while (!delayed_.empty() && delayed_.front().first <= polls_) {
    keys_.push_back({delayed_.front().second, nowMs_});
    delayed_.pop_front();
  }
  if (keys_.empty() && timeoutMs < 0 && !delayed_.empty()) {  // a blocking wait: time passes
    keys_.push_back({delayed_.front().second, nowMs_});
    delayed_.pop_front();
  }
  if (keys_.empty()) {
    if (timeoutMs < 0) throw ScriptExhausted();
    nowMs_ += timeoutMs;
    return false;
  }
  const int64_t due = keys_.front().atMs;
  if (due > nowMs_) {
    // With the clock at 0 and an event due at 50, a timeout of 20 moves the clock to 20 and
    // reports nothing; a timeout of 50 delivers the event.
    if (timeoutMs >= 0 && nowMs_ + timeoutMs < due) {
      nowMs_ += timeoutMs;
      return false;
    }
    nowMs_ = due;
  }
  event = std::move(keys_.front().event);
  keys_.pop_front();
  return true;
}

void HeadlessTerminal::Sleep(int ms) {
  std::lock_guard lock(mutex_);  // a push from another thread reads the clock
  nowMs_ += ms;
}

void HeadlessTerminal::Tone(int hz) {
  // A new tone ends the one sounding, which is recorded only now that its length is known; 0 Hz
  // just ends it.
  if (currentHz_ != 0) tones_.push_back({currentHz_, toneStart_, nowMs_ - toneStart_});
  currentHz_ = hz;
  toneStart_ = nowMs_;
}

std::vector<RecordedTone> HeadlessTerminal::Tones() const {
  std::vector<RecordedTone> all = tones_;
  if (currentHz_ != 0) all.push_back({currentHz_, toneStart_, nowMs_ - toneStart_});
  return all;
}

}  // namespace calcport::terminal
