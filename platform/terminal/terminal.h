// What the program needs from a terminal, in small parts: a display that presents cells and a
// cursor, an input source whose wait can be woken, sound, and time.
#pragma once

#include <cstdint>

#include "platform/terminal/cell_grid.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/text_screen.h"

namespace calcport::terminal {

struct ScreenSize {
  int columns = 80, rows = 25;
  bool operator==(const ScreenSize&) const = default;
};

// The smallest terminal the program works on: 80x24, the size most terminal windows open at.
inline constexpr ScreenSize kSmallestScreen{80, 24};

// Where the cursor is (0-based cell of the grid) and whether it is shown.
struct CursorState {
  int column = 0, row = 0;
  bool visible = true;
  bool block = false;  // a block (the editor's overwrite mode) rather than a line
  bool operator==(const CursorState&) const = default;
};

class Display {
 public:
  virtual ~Display() = default;
  // Brings the terminal up to date with `cells`, whose top-left cell is the terminal's. Only
  // the rows marked as changed are looked at, unless the grid is not the one presented last or
  // has changed its size; the caller clears the marks afterwards (TextScreen::MarkPresented).
  virtual void Present(const CellGrid& cells, const CursorState& cursor) = 0;
  void Present(const TextScreen& screen) { Present(screen.Cells(), screen.Cursor()); }
  // The terminal's size now, in cells.
  virtual ScreenSize Size() const = 0;
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // The next input event, waiting at most `timeoutMs` (negative: until one comes, asleep in the
  // kernel). Returns false when none came in time, or when the wait was woken (Wake, a signal
  // that asks the program to end).
  virtual bool NextEvent(InputEvent& event, int timeoutMs) = 0;
  // Ends a wait of NextEvent now, or the next one should none be under way. Any thread;
  // async-signal-safe.
  virtual void Wake() {}
  // A descriptor that polls readable when NextEvent may have something (an event, a resize, a
  // wake), for waits that sleep on the terminal and a device together; -1 when there is none
  // and the caller must keep asking NextEvent. Readable does not promise an event.
  virtual int InputFd() const { return -1; }
};

class Sound {
 public:
  virtual ~Sound() = default;
  // A tone on the speaker; 0 Hz silences it. Terminals without a speaker ignore tones and ring
  // the bell instead (see HasSpeaker).
  virtual void Tone(int hz) = 0;
  virtual bool HasSpeaker() const = 0;
  virtual void Bell() = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Sleep(int ms) = 0;
  virtual int64_t NowMs() = 0;
};

// A whole terminal: the backends (ncursesw, headless, null) provide all four parts.
class Terminal : public Display, public InputSource, public Sound, public Clock {
 public:
  using Display::Present;
  // Gives the terminal back to the shell; further calls may do nothing.
  virtual void Restore() {}
  // Lends the terminal to another program (a shell) and takes it back; Resume redraws the whole
  // picture on the next Present.
  virtual void Suspend() {}
  virtual void Resume() {}
};

// A terminal that shows nothing and never delivers a key: before set-up and after tear-down.
class NullTerminal : public Terminal {
 public:
  using Display::Present;
  void Present(const CellGrid&, const CursorState&) override {}
  ScreenSize Size() const override { return {}; }
  bool NextEvent(InputEvent&, int) override { return false; }
  void Tone(int) override {}
  bool HasSpeaker() const override { return false; }
  void Bell() override {}
  void Sleep(int) override {}
  int64_t NowMs() override { return 0; }
};

}  // namespace calcport::terminal
