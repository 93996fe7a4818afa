// The console: screen model, the two views of the input queue, line input, sound and delays.
#include "platform/terminal/console.h"

#include "platform/terminal/terminal_guard.h"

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
  if (presentedOnce_ && !screen_.Changed()) return;
  terminal_->Present(screen_);
  screen_.MarkPresented();
  presentedOnce_ = true;
  lastPresentMs_ = terminal_->NowMs();
}

void Console::FlushIfDue() {
  if (screen_.Changed() && terminal_->NowMs() - lastPresentMs_ >= kPresentIntervalMs) Flush();
}

void Console::ThrowIfEndRequested() const {
  if (const int signal = EndRequestSignal()) throw EndRequest{signal};
}

bool Console::FrontHasByte() {
  while (!events_.empty()) {
    if (frontBytes_.empty()) {
      frontBytes_ = DosBytes(events_.front());
      frontRead_ = 0;
      if (!frontBytes_.empty()) return true;
      events_.pop_front();  // no DOS form: not for this view
    } else {
      return true;
    }
  }
  return false;
}

bool Console::FillBytes(int timeoutMs) {
  while (!FrontHasByte()) {
    InputEvent event;
    if (!terminal_->NextEvent(event, timeoutMs)) return false;
    events_.push_back(std::move(event));
  }
  return true;
}

bool Console::KeyPressed() {
  if (EndRequestSignal() != 0) return true;
  FlushIfDue();
  return FillBytes(0);
}

void Console::WaitKey() {
  ThrowIfEndRequested();
  if (FrontHasByte()) return;
  Flush();
  while (!FillBytes(-1)) ThrowIfEndRequested();  // woken without a key
}

uint8_t Console::ReadKey() {
  WaitKey();
  const uint8_t b = frontBytes_[frontRead_++];
  if (frontRead_ == frontBytes_.size()) {
    events_.pop_front();
    frontBytes_.clear();
    frontRead_ = 0;
  }
  return b;
}

void Console::DropPendingKeys() {
  while (KeyPressed()) ReadKey();
}

std::optional<InputEvent> Console::ReadEvent(int timeoutMs) {
  ThrowIfEndRequested();
  if (frontRead_ > 0) {  // the byte view has read part of it
    events_.pop_front();
    frontBytes_.clear();
    frontRead_ = 0;
  }
  frontBytes_.clear();
  Flush();
  if (events_.empty()) {
    InputEvent event;
    if (!terminal_->NextEvent(event, timeoutMs)) {
      ThrowIfEndRequested();
      return std::nullopt;
    }
    return event;
  }
  InputEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

std::string Console::ReadLine(size_t maxLength, EscOnEmpty escOnEmpty) {
  std::string line;
  for (;;) {
    const uint8_t b = ReadKey();
    if (b == 0) {  // an extended key: its scan code is not text
      ReadKey();
      continue;
    }
    if (b == ascii::Enter) break;
    if (b == ascii::Esc && line.empty() && escOnEmpty == EscOnEmpty::kCancels) break;
    if (b == ascii::Backspace || b == ascii::Esc) {  // one byte back, or the whole line
      do {
        if (line.empty()) break;
        line.pop_back();
        EraseBehindCursor(screen_);
      } while (b == ascii::Esc);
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
  ThrowIfEndRequested();
  Flush();
  terminal_->Sleep(ms);
}

}  // namespace calcport::terminal
