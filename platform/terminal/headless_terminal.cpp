// The headless terminal used by the tests.
#include "platform/terminal/headless_terminal.h"

namespace calcport::terminal {

HeadlessTerminal::HeadlessTerminal(int columns, int rows)
    : size_{columns, rows}, shown_(columns, rows) {}

void HeadlessTerminal::Present(const CellGrid& cells, const CursorState& cursor) {
  ++presents_;
  const bool whole = lastGrid_ != &cells || shown_.Columns() != cells.Columns() ||
                     shown_.Rows() != cells.Rows();
  if (whole) shown_.Resize(cells.Columns(), cells.Rows());
  for (int y = 0; y < cells.Rows(); ++y) {
    if (!whole && !cells.RowChanged(y)) continue;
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
  std::lock_guard lock(mutex_);
  size_ = {columns, rows};
  keys_.emplace_back(std::in_place_type<ResizeEvent>, ResizeEvent{columns, rows});
}

void HeadlessTerminal::Push(const InputEvent& event) {
  std::lock_guard lock(mutex_);
  keys_.push_back(event);
}

void HeadlessTerminal::Type(std::string_view bytes) {
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b == 0x0D) PushKey(Key::Enter);
    else if (b == 0x1B) PushKey(Key::Esc);
    else if (b == 0x08) PushKey(Key::Backspace);
    else Push(KeyEvent::Char(b));
  }
}

void HeadlessTerminal::PushAfterPolls(uint64_t polls, const InputEvent& event) {
  std::lock_guard lock(mutex_);
  delayed_.emplace_back(polls_ + polls, event);
}

bool HeadlessTerminal::NextEvent(InputEvent& event, int timeoutMs) {
  std::lock_guard lock(mutex_);
  ++polls_;
  while (!delayed_.empty() && delayed_.front().first <= polls_) {
    keys_.push_back(delayed_.front().second);
    delayed_.pop_front();
  }
  if (keys_.empty() && timeoutMs < 0 && !delayed_.empty()) {  // a blocking wait: time passes
    keys_.push_back(delayed_.front().second);
    delayed_.pop_front();
  }
  if (keys_.empty()) {
    if (timeoutMs < 0) throw ScriptExhausted();
    nowMs_ += timeoutMs;
    return false;
  }
  event = keys_.front();
  keys_.pop_front();
  return true;
}

void HeadlessTerminal::Tone(int hz) {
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
