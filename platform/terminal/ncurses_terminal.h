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

  // Draws the cells that changed since the last call, and the cursor. A terminal smaller than
  // 80x25 shows a message instead until it is made large enough.
  void Present(const TextScreen& screen) override;
  // Key and mouse events. A resize redraws and is not reported. With a timeout of 0 the terminal
  // is looked at no more than once a millisecond.
  bool NextEvent(KeyEvent& event, int timeoutMs) override;

  void Tone(int hz) override { speaker_.Tone(hz); }
  bool HasSpeaker() const override { return speaker_.Available(); }
  void Bell() override;
  void Sleep(int ms) override;
  int64_t NowMs() override;

  // Leaves full-screen mode and puts the terminal settings back; later calls do nothing.
  void Restore() override;

  // The message shown on a terminal of `columns` x `rows` that is too small.
  static std::string TooSmallMessage(int columns, int rows);

 private:
  // One input item from ncurses: a key code, or a character.
  struct RawInput {
    bool isKeyCode = false;
    int value = 0;
  };
  bool ReadRaw(RawInput& input, int timeoutMs);
  bool Translate(const RawInput& input, KeyEvent& event);
  bool TranslateEscape(KeyEvent& event);
  bool TranslateKeyCode(int code, KeyEvent& event);
  bool TranslateMouse(KeyEvent& event);
  void LearnKeys();
  void Draw();
  void RedrawIfResized();
  static constexpr int kResizeLookMs = 250;
  void DrawCell(int column, int row, const Cell& cell);
  int ColourPair(uint8_t attr);

  TerminalGuard guard_;
  Speaker speaker_;
  bool restored_ = false;
  bool utf8_ = true;
  bool linuxConsole_ = false;
  bool colours16_ = false;
  int colourPairsUsed_ = 0;
  std::array<int16_t, 256> pairOfAttr_{};  // 0: not allocated yet
  std::array<wchar_t, 256> glyphs_{};      // what each CP437 byte is drawn as

  // What the program wants shown (the last Present), and what the terminal shows now.
  std::array<Cell, TextScreen::kColumns * TextScreen::kRows> wanted_{};
  std::array<Cell, TextScreen::kColumns * TextScreen::kRows> shown_{};
  int cursorColumn_ = 1, cursorRow_ = 1;
  bool cursorVisible_ = true;
  bool havePicture_ = false;  // a Present has happened
  bool shownValid_ = false;   // `shown_` is on the terminal (false after a resize or the message)

  std::unordered_map<int, KeyEvent> extraKeys_;  // key codes of extended and taught sequences
  std::deque<RawInput> lookahead_;
  uint8_t mouseButtons_ = 0;
  int64_t lastLookUs_ = -1000;
};

}  // namespace calcport::terminal
