// A terminal for tests: events come from a script, what was presented is kept cell by cell,
// tones are recorded and time is virtual.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal.h"

namespace calcport::terminal {

// Thrown when a screen waits for a key and the script has none left: the test is over.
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

  // Events may be pushed from any thread (a test thread can press a key during a transfer).
  void Push(const InputEvent& event);
  void PushKey(Key key, uint8_t mods = kNoModifier) { Push(KeyEvent::Of(key, mods)); }
  // Every byte as a key of its own: printable characters, 0x0D Enter, 0x1B Esc, 0x08 Backspace.
  void Type(std::string_view bytes);
  // An event that becomes pending only after the pending-key test has been made `polls` times.
  void PushAfterPolls(uint64_t polls, const InputEvent& event);
  // The terminal takes a new size, and reports it as a ResizeEvent after what is queued.
  void Resize(int columns, int rows);

  uint64_t Polls() const { return polls_; }
  uint64_t Presents() const { return presents_; }
  // What the terminal shows: the cells of the last Present (blank before the first).
  const CellGrid& Shown() const { return shown_; }
  CursorState ShownCursor() const { return cursor_; }
  // How many rows the Presents so far have had to look at.
  uint64_t RowsDrawn() const { return rowsDrawn_; }
  int Bells() const { return bells_; }
  // Tones played so far; a tone still sounding is counted up to now.
  std::vector<RecordedTone> Tones() const;
  void ClearTones() { tones_.clear(); }
  bool Sounding() const { return currentHz_ != 0; }

  using Display::Present;
  void Present(const CellGrid& cells, const CursorState& cursor) override;
  ScreenSize Size() const override;
  // Without an event a wait with a timeout lets that much virtual time pass; a wait without one
  // throws ScriptExhausted.
  bool NextEvent(InputEvent& event, int timeoutMs) override;
  void Tone(int hz) override;
  bool HasSpeaker() const override { return true; }
  void Bell() override { ++bells_; }
  void Sleep(int ms) override { nowMs_ += ms; }
  int64_t NowMs() override { return nowMs_; }

 private:
  mutable std::mutex mutex_;
  std::deque<InputEvent> keys_;
  std::deque<std::pair<uint64_t, InputEvent>> delayed_;
  ScreenSize size_;
  CellGrid shown_;
  CursorState cursor_;
  const CellGrid* lastGrid_ = nullptr;
  uint64_t polls_ = 0;
  uint64_t presents_ = 0;
  uint64_t rowsDrawn_ = 0;
  int bells_ = 0;
  int64_t nowMs_ = 0;
  int currentHz_ = 0;
  int64_t toneStart_ = 0;
  std::vector<RecordedTone> tones_;
};

}  // namespace calcport::terminal
