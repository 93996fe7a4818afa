// A terminal for tests: keys come from a script, the screen is read from the model, tones are
// recorded and time is virtual.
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
  // Keys may be pushed from any thread (a test thread can press a key during a transfer).
  void Push(const KeyEvent& event);
  void PushKey(Key key, uint8_t mods = kNoModifier) { Push(KeyEvent::Of(key, mods)); }
  // Every byte as a key of its own: printable characters, 0x0D Enter, 0x1B Esc, 0x08 Backspace.
  void Type(std::string_view bytes);
  // A key that becomes pending only after the pending-key test has been made `polls` times.
  void PushAfterPolls(uint64_t polls, const KeyEvent& event);

  uint64_t Polls() const { return polls_; }
  uint64_t Presents() const { return presents_; }
  int Bells() const { return bells_; }
  // Tones played so far; a tone still sounding is counted up to now.
  std::vector<RecordedTone> Tones() const;
  void ClearTones() { tones_.clear(); }
  bool Sounding() const { return currentHz_ != 0; }

  void Present(const TextScreen&) override { ++presents_; }
  bool NextEvent(KeyEvent& event, int timeoutMs) override;
  void Tone(int hz) override;
  bool HasSpeaker() const override { return true; }
  void Bell() override { ++bells_; }
  void Sleep(int ms) override { nowMs_ += ms; }
  int64_t NowMs() override { return nowMs_; }

 private:
  mutable std::mutex mutex_;
  std::deque<KeyEvent> keys_;
  std::deque<std::pair<uint64_t, KeyEvent>> delayed_;
  uint64_t polls_ = 0;
  uint64_t presents_ = 0;
  int bells_ = 0;
  int64_t nowMs_ = 0;
  int currentHz_ = 0;
  int64_t toneStart_ = 0;
  std::vector<RecordedTone> tones_;
};

}  // namespace calcport::terminal
