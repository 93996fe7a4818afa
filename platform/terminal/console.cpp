// The console: screen model, the two views of the input queue, line input, sound and delays.
#include "platform/terminal/console.h"

#include <algorithm>
#include <string_view>
#include <variant>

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
  Present();
}

bool Console::Folded() const { return PlacementNow().spare != 0; }

Console::Placement Console::PlacementNow() const {
  const ScreenSize size = terminal_->Size();
  Placement placement{size};
  // Too small even folded: the screen goes as it is, and the terminal says what it needs.
  if (size.columns < kSmallestScreen.columns || size.rows < kSmallestScreen.rows) return placement;
  const int rows = size.rows < TextScreen::kRows ? TextScreen::kRows - 1 : TextScreen::kRows;
  if (rows < TextScreen::kRows) placement.spare = spareRow_;
  placement.left = (size.columns - TextScreen::kColumns) / 2;
  placement.top = (size.rows - rows) / 2;
  return placement;
}

void Console::Present() {
  const Placement now = PlacementNow();
  const CellGrid& cells = screen_.Cells();
  if (now.left == 0 && now.top == 0 && now.spare == 0) {
    terminal_->Present(screen_);
    placement_.reset();
  } else {
    // Laid out afresh when the terminal's size or the spare row changed; else only the rows
    // that changed are copied.
    const bool whole = placement_ != now;
    if (whole) {
      placed_.Resize(now.size.columns, now.size.rows);
      placed_.Fill(Cell{});
    }
    const int spare = now.spare - 1;  // 0-based; -1 for none
    for (int y = 0; y < cells.Rows(); ++y) {
      if (y == spare || (!whole && !cells.RowChanged(y))) continue;
      const int row = now.top + y - (spare >= 0 && y > spare ? 1 : 0);
      for (int x = 0; x < cells.Columns(); ++x) placed_.Put(now.left + x, row, cells.At(x, y));
    }
    CursorState cursor = screen_.Cursor();
    if (cursor.row == spare) cursor.visible = false;
    if (spare >= 0 && cursor.row > spare) --cursor.row;
    cursor.column += now.left;
    cursor.row += now.top;
    terminal_->Present(placed_, cursor);
    placed_.ClearChanged();
    placement_ = now;
  }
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
      if (!readingLine_ && std::holds_alternative<PasteEvent>(events_.front())) {
        events_.pop_front();
        continue;
      }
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
    // A terminal of another size may want the screen laid out anew.
    const bool resized = std::holds_alternative<ResizeEvent>(event);
    events_.push_back(std::move(event));
    if (resized && presentedOnce_) Present();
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

bool Console::NextEvent(InputEvent& event, int timeoutMs) {
  ThrowIfEndRequested();
  if (frontRead_ > 0) {  // the byte view has read part of it
    events_.pop_front();
    frontBytes_.clear();
    frontRead_ = 0;
  }
  frontBytes_.clear();
  Flush();
  if (events_.empty()) {
    if (terminal_->NextEvent(event, timeoutMs)) return true;
    ThrowIfEndRequested();
    return false;
  }
  event = std::move(events_.front());
  events_.pop_front();
  return true;
}

std::optional<std::string> Console::TakePaste() {
  if (frontRead_ != 0 || events_.empty()) return std::nullopt;
  PasteEvent* paste = std::get_if<PasteEvent>(&events_.front());
  if (paste == nullptr) return std::nullopt;
  std::string text = std::move(paste->text);
  events_.pop_front();
  frontBytes_.clear();
  return text;
}

std::string Console::ReadLine(size_t maxLength, EscOnEmpty escOnEmpty) {
  struct Reading {
    bool& flag;
    explicit Reading(bool& f) : flag(f) { flag = true; }
    ~Reading() { flag = false; }
  } reading{readingLine_};
  std::string line;
  for (;;) {
    WaitKey();
    if (const std::optional<std::string> pasted = TakePaste()) {
      // A line holds one line of text: the paste's first line goes in, and a line break in it
      // ends neither the input nor anything else.
      const std::string_view text = *pasted;
      const size_t lineEnd = std::min(text.find_first_of("\r\n"), text.size());
      bool dropped = text.find_first_not_of("\r\n", lineEnd) != std::string_view::npos;
      for (const char c : text.substr(0, lineEnd)) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x20) continue;  // a control byte would be a key
        if (line.size() >= maxLength) {
          dropped = true;
          break;
        }
        line.push_back(c);
        screen_.Write(b);
      }
      if (dropped) Bell();
      continue;
    }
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
