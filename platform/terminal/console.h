// The console that the program draws on and reads keys from: the screen model over a terminal,
// the DOS byte view of the keyboard, line input, sound and delays.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/terminal.h"
#include "platform/terminal/text_screen.h"

namespace calcport::terminal {

class Console : public InputSource {
 public:
  explicit Console(Terminal& terminal) : terminal_(&terminal) {}

  TextScreen& Screen() { return screen_; }
  const TextScreen& Screen() const { return screen_; }
  Terminal& Term() { return *terminal_; }

  // Sends what changed on the screen model to the terminal. On a larger terminal the 80x25
  // screen stands in its middle. On one of 24 rows it is shown without one of its rows, the rows
  // below that one moving up by one: row 25, which the screens leave empty, unless the screen in
  // use names another row that it can spare.
  void Flush();
  void SetSpareRow(int row) { spareRow_ = row; }
  int SpareRow() const { return spareRow_; }
  // Whether the terminal shows the screen without its spare row now.
  bool Folded() const;
  // The same, unless the screen was brought up to date less than a frame ago: for the link's
  // busy loops, which change the screen and test for a key millions of times a second.
  void FlushIfDue();

  // Input is one queue of events. Two views read it, and a switch between them loses nothing:
  //
  // The DOS byte view: an extended key is the byte 0 followed by its scan code, and every byte
  // is read on its own. Events without a DOS form (mouse, resize) are passed over. KeyPressed
  // never blocks; ReadKey sleeps until a key comes.
  //
  // Once SIGHUP or SIGTERM has asked the program to end (DeferEndSignals), KeyPressed reports a
  // key, so that a transfer stops as on a key press, and the reads and delays throw EndRequest.
  bool KeyPressed();
  uint8_t ReadKey();
  // Sleeps until a key is pending, without reading it.
  void WaitKey();
  // Reads and drops every byte that is pending now.
  void DropPendingKeys();

  // The event view (the editor's windows take their input here): the next key, mouse, paste or
  // resize event, waiting at most timeoutMs (negative: without limit); false when none came. A
  // key whose first bytes the byte view has read is finished: the event view starts at the next
  // event.
  bool NextEvent(InputEvent& event, int timeoutMs) override;
  void Wake() override { terminal_->Wake(); }

  // For waits that sleep on the terminal and a device together (see InputSource::InputFd).
  int InputFd() const override { return terminal_->InputFd(); }

  // A line typed with echo at the cursor: printable bytes are added (at most maxLength),
  // Backspace takes the last one back, Esc clears the line, Enter ends it and the line.
  // Esc on a line already empty does nothing, or with kCancels ends the input as Enter would,
  // with the empty line.
  // Text pasted into the terminal is added as it is, never taken for keys: its first line, as
  // far as the line has room, and the line stays open for more. What of it is left out (the
  // lines after its first line break, what the line has no room for) is dropped with a beep; a
  // line break at its very end, as a copied whole line brings, is dropped silently.
  enum class EscOnEmpty { kIgnored, kCancels };
  std::string ReadLine(size_t maxLength = 255, EscOnEmpty escOnEmpty = EscOnEmpty::kIgnored);

  // Sound and time.
  void Sound(int hz) { terminal_->Tone(hz); }
  void NoSound() { terminal_->Tone(0); }
  bool HasSpeaker() const { return terminal_->HasSpeaker(); }
  void Bell() { terminal_->Bell(); }
  void Delay(int ms);


 private:
  // Whether the front of the queue has a byte to read; passes over events without one.
  bool FrontHasByte();
  // Takes events from the terminal until the front of the queue has a byte to read.
  bool FillBytes(int timeoutMs);
  // The text of a paste at the front of the queue that the byte view has not begun; it is
  // taken off the queue whole.
  std::optional<std::string> TakePaste();
  void ThrowIfEndRequested() const;
  void Present();

  // Where the screen stands on the terminal: its top-left cell, and the row left out (0: none).
  struct Placement {
    ScreenSize size;
    int left = 0, top = 0, spare = 0;
    bool operator==(const Placement&) const = default;
  };
  Placement PlacementNow() const;

  Terminal* terminal_;
  TextScreen screen_;
  std::deque<InputEvent> events_;
  // The DOS bytes of the front event while the byte view reads it, and how many it has read.
  std::vector<uint8_t> frontBytes_;
  size_t frontRead_ = 0;
  bool presentedOnce_ = false;
  // Whether a line input is reading: only it takes a paste. Everywhere else (the main screen,
  // the browser, the menus, a transfer's key test) a pasted text is passed over, so that its
  // letters never run commands.
  bool readingLine_ = false;
  int spareRow_ = TextScreen::kRows;
  // The screen as the terminal shows it, whenever that is not the model itself (a larger
  // terminal, or one of 24 rows); `placement_` says how it was laid out.
  CellGrid placed_{TextScreen::kColumns, TextScreen::kRows};
  std::optional<Placement> placement_;
  int64_t lastPresentMs_ = 0;
};

}  // namespace calcport::terminal
