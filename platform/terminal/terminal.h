// What the program needs from a terminal: show the screen model, deliver key events, sound, time.
#pragma once

#include <cstdint>

#include "platform/terminal/keys.h"
#include "platform/terminal/text_screen.h"

namespace calcport::terminal {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Brings the terminal up to date with the screen model (only changed cells need drawing).
  virtual void Present(const TextScreen& screen) = 0;
  // The next input event, waiting at most `timeoutMs` (negative: until one comes, asleep in the
  // kernel). Returns false when none came in time.
  virtual bool NextEvent(KeyEvent& event, int timeoutMs) = 0;

  // A tone on the speaker; 0 Hz silences it. Terminals without a speaker ignore tones and ring
  // the bell instead (see HasSpeaker).
  virtual void Tone(int hz) = 0;
  virtual bool HasSpeaker() const = 0;
  virtual void Bell() = 0;

  virtual void Sleep(int ms) = 0;
  virtual int64_t NowMs() = 0;

  // Gives the terminal back to the shell; further calls may do nothing.
  virtual void Restore() {}
};

// A terminal that shows nothing and never delivers a key: before set-up and after tear-down.
class NullTerminal : public Terminal {
 public:
  void Present(const TextScreen&) override {}
  bool NextEvent(KeyEvent&, int) override { return false; }
  void Tone(int) override {}
  bool HasSpeaker() const override { return false; }
  void Bell() override {}
  void Sleep(int) override {}
  int64_t NowMs() override { return 0; }
};

}  // namespace calcport::terminal
