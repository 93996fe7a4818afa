// A terminal for tests and benchmarks, and for the commands that show nothing: events come from
// a script on a virtual clock, what was presented is kept cell by cell, tones are recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal.h"

namespace calcport::terminal {

// Thrown when a screen waits for ever and the script has no event left: the test is over (a test
// that forgot to end its program fails instead of hanging).
class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("the key script is exhausted") {}
};

struct RecordedTone {
  int hz;
  int64_t startMs;
  int64_t durationMs;
  bool operator==(const RecordedTone&) const = default;
};

class HeadlessTerminal : public Terminal {
 public:
  explicit HeadlessTerminal(int columns = 80, int rows = 25);

  // Events may be pushed from any thread (a test thread can press a key during a transfer). Each
  // arrives `afterMs` of virtual time after the one queued before it: a wait with a timeout that
  // ends sooner sees nothing, a wait without one lets the time pass.
  void Push(const InputEvent& event, int afterMs = 0);
  void PushKey(Key key, uint8_t mods = kNoModifier, int afterMs = 0) {
    Push(KeyEvent::Of(key, mods), afterMs);
  }
  void PushChar(uint8_t ch, uint8_t mods = kNoModifier) { Push(KeyEvent::Char(ch, mods)); }
  // Every byte as a key of its own: printable characters, 0x0D Enter, 0x1B Esc, 0x08 Backspace.
  void Type(std::string_view bytes);
  // Text pasted into the terminal, as it delivers it.
  void Paste(std::string_view text) { Push(PasteEvent{std::string(text)}); }
  void Mouse(MouseAction action, int x, int y, uint8_t button = 1);
  // Press and release at one cell.
  void Click(int x, int y);
  // Press at one cell, drag through to another, release there.
  void Drag(int fromX, int fromY, int toX, int toY);
  // An event that becomes pending only after the pending-key test has been made `polls` times.
  void PushAfterPolls(uint64_t polls, const InputEvent& event);
  // The terminal takes a new size, and reports it as a ResizeEvent after what is queued.
  void Resize(int columns, int rows);
  bool ScriptEmpty() const;

  // How many times input was asked for (NextEvent), whether or not an event came.
  uint64_t Polls() const { return polls_; }
  uint64_t Presents() const { return presents_; }
  // What the terminal shows: the cells of the last Present (blank before the first).
  const CellGrid& Shown() const { return shown_; }
  CursorState ShownCursor() const { return cursor_; }
  // How many rows the Presents so far have had to look at.
  uint64_t RowsDrawn() const { return rowsDrawn_; }
  // The rows that the last Present had marked as changed.
  const std::vector<int>& ChangedRows() const { return changedRows_; }
  int Bells() const { return bells_; }
  // Tones played so far; a tone still sounding is counted up to now.
  std::vector<RecordedTone> Tones() const;
  void ClearTones() { tones_.clear(); }
  bool Sounding() const { return currentHz_ != 0; }
  // Lent to another program (between Suspend and Resume).
  bool Suspended() const { return suspended_; }

  using Display::Present;
  void Present(const CellGrid& cells, const CursorState& cursor) override;
  ScreenSize Size() const override;
  // Without an event due, a wait with a timeout lets that much virtual time pass; a wait without
  // one throws ScriptExhausted.
  bool NextEvent(InputEvent& event, int timeoutMs) override;
  void Tone(int hz) override;
  bool HasSpeaker() const override { return true; }
  void Bell() override { ++bells_; }
  void Sleep(int ms) override;
  int64_t NowMs() override { return nowMs_; }
  void Suspend() override { suspended_ = true; }
  void Resume() override { suspended_ = false; }

 private:
  struct Scripted {
    InputEvent event;
    int64_t atMs;  // virtual time at which it arrives
  };
  mutable std::mutex mutex_;
  std::deque<Scripted> keys_;
  std::deque<std::pair<uint64_t, InputEvent>> delayed_;
  int64_t lastQueuedMs_ = 0;
  ScreenSize size_;
  CellGrid shown_;
  CursorState cursor_;
  const CellGrid* lastGrid_ = nullptr;
  std::vector<int> changedRows_;
  uint64_t polls_ = 0;
  uint64_t presents_ = 0;
  uint64_t rowsDrawn_ = 0;
  int bells_ = 0;
  int64_t nowMs_ = 0;
  int currentHz_ = 0;
  int64_t toneStart_ = 0;
  std::vector<RecordedTone> tones_;
  bool suspended_ = false;
};

}  // namespace calcport::terminal
