// The console that the program draws on and reads keys from: the screen model over a terminal,
// the DOS byte view of the keyboard, line input, sound and delays.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/terminal/terminal.h"
#include "platform/terminal/text_screen.h"

namespace calcport::terminal {

class Console {
 public:
  explicit Console(Terminal& terminal) : terminal_(&terminal) {}

  TextScreen& Screen() { return screen_; }
  const TextScreen& Screen() const { return screen_; }
  Terminal& Term() { return *terminal_; }

  // Sends what changed on the screen model to the terminal.
  void Flush();

  // Keyboard, DOS byte view: an extended key is the byte 0 followed by its scan code, and every
  // byte is read on its own. KeyPressed never blocks; ReadKey sleeps until a key comes.
  bool KeyPressed();
  uint8_t ReadKey();
  // Sleeps until a key is pending, without reading it.
  void WaitKey();
  // Reads and drops every byte that is pending now.
  void DropPendingKeys();

  // Keyboard, event view (the editor): the next key or mouse event, waiting at most timeoutMs
  // (negative: without limit). Bytes left over from the byte view are dropped.
  std::optional<KeyEvent> ReadEvent(int timeoutMs);

  // A line typed with echo at the cursor: printable bytes are added (at most maxLength),
  // Backspace takes the last one back, Esc clears the line, Enter ends it and the line.
  std::string ReadLine(size_t maxLength = 255);

  // Sound and time.
  void Sound(int hz) { terminal_->Tone(hz); }
  void NoSound() { terminal_->Tone(0); }
  bool HasSpeaker() const { return terminal_->HasSpeaker(); }
  void Bell() { terminal_->Bell(); }
  void Delay(int ms);


 private:
  bool FillBytes(int timeoutMs);

  Terminal* terminal_;
  TextScreen screen_;
  std::deque<uint8_t> bytes_;
  uint64_t presented_ = ~uint64_t{0};
  int64_t lastPresentMs_ = 0;
};

}  // namespace calcport::terminal
