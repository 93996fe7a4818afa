// The console: screen model, keyboard byte view, line input, sound and delays.
#include "platform/terminal/console.h"

namespace calcport::terminal {
namespace {
// While the link spins on the pending-key test, the screen is brought up to date this often.
constexpr int64_t kPresentIntervalMs = 40;

void EraseBehindCursor(TextScreen& screen) {
  if (screen.CursorColumn() == 1) return;
  screen.MoveTo(screen.CursorColumn() - 1, screen.CursorRow());
  screen.Write(' ');
  screen.MoveTo(screen.CursorColumn() - 1, screen.CursorRow());
}
}  // namespace

void Console::Flush() {
  if (presented_ == screen_.Generation()) return;
  terminal_->Present(screen_);
  presented_ = screen_.Generation();
  lastPresentMs_ = terminal_->NowMs();
}

bool Console::FillBytes(int timeoutMs) {
  KeyEvent event;
  while (bytes_.empty()) {
    if (!terminal_->NextEvent(event, timeoutMs)) return false;
    for (uint8_t b : DosBytes(event)) bytes_.push_back(b);
  }
  return true;
}

bool Console::KeyPressed() {
  if (!bytes_.empty()) return true;
  if (presented_ != screen_.Generation() && terminal_->NowMs() - lastPresentMs_ >= kPresentIntervalMs)
    Flush();
  return FillBytes(0);
}

void Console::WaitKey() {
  if (!bytes_.empty()) return;
  Flush();
  FillBytes(-1);
}

uint8_t Console::ReadKey() {
  WaitKey();
  const uint8_t b = bytes_.front();
  bytes_.pop_front();
  return b;
}

void Console::DropPendingKeys() {
  while (KeyPressed()) ReadKey();
}

std::optional<KeyEvent> Console::ReadEvent(int timeoutMs) {
  bytes_.clear();
  Flush();
  KeyEvent event;
  if (!terminal_->NextEvent(event, timeoutMs)) return std::nullopt;
  return event;
}

std::string Console::ReadLine(size_t maxLength) {
  std::string line;
  for (;;) {
    const uint8_t b = ReadKey();
    if (b == 0) {  // an extended key: its scan code is not text
      ReadKey();
      continue;
    }
    if (b == 0x0D) break;
    if (b == 0x08 || b == 0x1B) {  // Backspace takes one byte back, Esc the whole line
      do {
        if (line.empty()) break;
        line.pop_back();
        EraseBehindCursor(screen_);
      } while (b == 0x1B);
      continue;
    }
    if (b < 0x20 || line.size() >= maxLength) continue;
    line.push_back(static_cast<char>(b));
    screen_.Write(b);
  }
  screen_.EndLine();
  return line;
}

void Console::Delay(int ms) {
  Flush();
  terminal_->Sleep(ms);
}

}  // namespace calcport::terminal
