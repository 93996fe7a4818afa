// The real terminal: the screen model drawn through ncursesw, keys and mouse from the terminal,
// the console speaker or the bell, real time.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/terminal/keys.h"
#include "platform/terminal/mouse_tracker.h"
#include "platform/terminal/speaker.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_guard.h"
#include "platform/terminal/text_screen.h"

namespace calcport::terminal {

// Takes over the terminal on standard input and output for the lifetime of the object (one at a
// time). Throws std::runtime_error when they are not a terminal or the terminal type is unknown.
// The terminal is given back by Restore() or the destructor, and on any fatal signal, exit()
// or std::terminate by the terminal guard.
class NcursesTerminal : public Terminal {
 public:
  NcursesTerminal();
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  // Draws the cells that changed since the last call, and the cursor, from the terminal's
  // top-left cell. A terminal smaller than 80x24, or than the grid, shows a message instead
  // until it is made large enough.
  using Display::Present;
  void Present(const CellGrid& cells, const CursorState& cursor) override;
  ScreenSize Size() const override;
  // Key, mouse and resize events; a resize also redraws what was presented. The wait sleeps
  // in the kernel until input comes, the terminal is resized (SIGWINCH) or Wake is called. With
  // a timeout of 0 the terminal is looked at no more than once a millisecond.
  bool NextEvent(InputEvent& event, int timeoutMs) override;
  void Wake() override;
  int InputFd() const override { return epollFd_; }

  void Tone(int hz) override { speaker_.Tone(hz); }
  bool HasSpeaker() const override { return speaker_.Available(); }
  void Bell() override;
  void Sleep(int ms) override;
  int64_t NowMs() override;

  // Leaves full-screen mode and puts the terminal settings back; later calls do nothing.
  void Restore() override;
  void Suspend() override;
  void Resume() override;

  // The message shown on a terminal of `columns` x `rows` that is too small.
  static std::string TooSmallMessage(int columns, int rows);

 private:
  // One input item from ncurses: a key code, or a character.
  struct RawInput {
    bool isKeyCode = false;
    int value = 0;
  };
  bool ReadRaw(RawInput& input, int timeoutMs);
  bool Translate(const RawInput& input, InputEvent& event);
  bool TranslateEscape(KeyEvent& event, bool& paste);
  PasteEvent ReadPaste();
  bool TranslateKeyCode(int code, InputEvent& event);
  bool TranslateMouse(InputEvent& event);
  // Sleeps until standard input or the wake pipe is readable; false when the time is up.
  // `input`: standard input has bytes.
  bool WaitReadable(int timeoutMs, bool& woken, bool& input);
  // After a resize: ncurses takes the new size and the picture is drawn again. True, with the
  // event, when the size differs from the one last reported.
  bool TakeResize(InputEvent& event);
  void LearnKeys();
  void Draw();
  void DrawCell(int column, int row, const Cell& cell);
  int ColourPair(uint8_t attr);

  TerminalGuard guard_;
  Speaker speaker_;
  bool restored_ = false;
  bool suspended_ = false;  // lent to another program (Suspend)
  bool utf8_ = true;
  bool linuxConsole_ = false;
  bool colours16_ = false;
  int colourPairsUsed_ = 0;
  std::array<int16_t, 256> pairOfAttr_{};  // 0: not allocated yet
  std::array<wchar_t, 256> glyphs_{};      // what each CP437 byte is drawn as

  // What the program wants shown (the last Present), and what the terminal shows now; rows
  // marked in `dirty_` may differ between the two.
  CellGrid wanted_{TextScreen::kColumns, TextScreen::kRows};
  CellGrid shown_{TextScreen::kColumns, TextScreen::kRows};
  std::vector<uint8_t> dirty_;
  const CellGrid* lastGrid_ = nullptr;
  CursorState cursor_;
  bool havePicture_ = false;  // a Present has happened
  bool shownValid_ = false;   // `shown_` is on the terminal (false after a resize or the message)

  std::unordered_map<int, KeyEvent> extraKeys_;  // key codes of extended and taught sequences
  std::deque<RawInput> lookahead_;
  std::deque<InputEvent> pendingEvents_;  // a mouse report can give more than one
  MouseTracker mouse_;
  ScreenSize reportedSize_;
  int epollFd_ = -1;
  bool inputGone_ = false;  // standard input hung up
  bool xtermMouse_ = false;       // mouse reports in xterm's form
  bool buttonMotionOn_ = false;   // xterm's mode 1002 has been asked for
  int64_t lastLookUs_ = -1000;
};

}  // namespace calcport::terminal
