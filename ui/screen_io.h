// What the toolkit needs of a terminal: show a grid of cells with a cursor, wait for the next
// input event, beep, and give the terminal to a shell and back. The headless one plays a script
// of events on a virtual clock, for tests and benchmarks.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/cell_grid.h"
#include "platform/terminal/keys.h"
#include "ui/geometry.h"

namespace calcport::ui {

struct CursorShape {
  Point at;
  bool block = false;  // a block in overwrite mode, a line otherwise
};

class ScreenIo {
 public:
  virtual ~ScreenIo() = default;
  virtual Point Size() const = 0;  // columns, rows
  // Shows the cells; the terminal sends only what changed since the last call.
  virtual void Present(const terminal::CellGrid& cells, std::optional<CursorShape> cursor) = 0;
  // The next event, waiting at most `timeoutMs` (for ever when negative) while sleeping.
  virtual std::optional<terminal::InputEvent> NextEvent(int timeoutMs) = 0;
  virtual void Beep() = 0;
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
};

// Thrown when a program waits for ever on a script that has no events left: a test that forgot
// to end its program fails instead of hanging.
class ScriptEnded : public std::runtime_error {
 public:
  ScriptEnded() : std::runtime_error("the scripted input has no events left") {}
};

class HeadlessScreenIo : public ScreenIo {
 public:
  explicit HeadlessScreenIo(int columns = 80, int rows = 25);

  // Queues an event that arrives `afterMs` after the one queued before it.
  void Push(terminal::InputEvent event, int afterMs = 0);
  void Key(terminal::Key key, uint8_t modifiers = terminal::kNoModifier, int afterMs = 0);
  void Char(uint8_t ch, uint8_t modifiers = terminal::kNoModifier);
  void Type(std::string_view text);
  // Text pasted into the terminal, as it delivers it (terminal::PasteEvent).
  void Paste(std::string_view text) { Push(terminal::PasteEvent{std::string(text)}); }
  void Mouse(terminal::MouseAction action, int x, int y, uint8_t button = 1);
  // Press and release at one cell.
  void Click(int x, int y);
  // Press at one cell, drag through to another, release there.
  void Drag(int fromX, int fromY, int toX, int toY);
  // A new terminal size, delivered as a resize event.
  void ResizeTo(int columns, int rows);
  bool ScriptEmpty() const { return script_.empty(); }

  const terminal::CellGrid& Screen() const { return screen_; }
  std::optional<CursorShape> Cursor() const { return cursor_; }
  long NowMs() const { return now_; }
  int WaitCalls() const { return waitCalls_; }
  // The rows that the last Present had marked as changed.
  const std::vector<int>& ChangedRows() const { return changedRows_; }
  int Presents() const { return presents_; }
  int Beeps() const { return beeps_; }
  bool Suspended() const { return suspended_; }

  Point Size() const override { return size_; }
  void Present(const terminal::CellGrid& cells, std::optional<CursorShape> cursor) override;
  std::optional<terminal::InputEvent> NextEvent(int timeoutMs) override;
  void Beep() override { ++beeps_; }
  void Suspend() override { suspended_ = true; }
  void Resume() override { suspended_ = false; }

 private:
  struct Scripted {
    terminal::InputEvent event;
    long at;
  };
  Point size_;
  terminal::CellGrid screen_;
  std::optional<CursorShape> cursor_;
  std::vector<int> changedRows_;
  std::deque<Scripted> script_;
  long lastQueued_ = 0;
  long now_ = 0;
  int waitCalls_ = 0, presents_ = 0, beeps_ = 0;
  bool suspended_ = false;
};

}  // namespace calcport::ui
