// Runs a program in a real pseudo-terminal: keys in, a virtual screen of what it drew out.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace calcport::e2e {

// The bytes xterm sends for keys (cursor and keypad keys in application mode, which is what a
// full-screen program switches on).
namespace keys {
inline constexpr std::string_view Esc = "\x1b";
inline constexpr std::string_view Enter = "\r";
inline constexpr std::string_view Tab = "\t";
inline constexpr std::string_view Backspace = "\x7f";
inline constexpr std::string_view F1 = "\x1bOP", F2 = "\x1bOQ", F3 = "\x1bOR", F4 = "\x1bOS";
inline constexpr std::string_view F5 = "\x1b[15~", F6 = "\x1b[17~", F7 = "\x1b[18~";
inline constexpr std::string_view F8 = "\x1b[19~", F9 = "\x1b[20~", F10 = "\x1b[21~";
inline constexpr std::string_view F11 = "\x1b[23~", F12 = "\x1b[24~";
inline constexpr std::string_view Up = "\x1bOA", Down = "\x1bOB", Right = "\x1bOC", Left = "\x1bOD";
inline constexpr std::string_view Home = "\x1bOH", End = "\x1bOF";
inline constexpr std::string_view Ins = "\x1b[2~", Del = "\x1b[3~";
inline constexpr std::string_view PgUp = "\x1b[5~", PgDn = "\x1b[6~";

// xterm's modifier parameter: 2 Shift, 3 Alt, 5 Ctrl (and their sums plus one).
inline constexpr int kShift = 2, kAlt = 3, kCtrl = 5;
// Function key n (1..12) with a modifier parameter, e.g. FunctionKey(6, kShift) is Shift+F6.
std::string FunctionKey(int n, int modifier);
// A cursor or editing key with a modifier: `key` is one of Up..End, Ins, Del, PgUp, PgDn.
std::string Modified(std::string_view key, int modifier);
// Alt+character, as ESC followed by the character.
std::string Alt(char c);
}  // namespace keys

// One cell of the virtual screen. Colours are the terminal's numbers (0..255; bright colours
// 8..15), -1 the terminal's default.
struct ScreenCell {
  char32_t ch = U' ';  // 0 in the right half of a double-width character
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool reverse = false;

  // The DOS attribute the program drew the cell with (background << 4 | foreground), read back
  // from the terminal's colours: curses numbers have red in bit 0 where DOS has blue; bold makes
  // a dark foreground bright (eight-colour terminals draw bright colours so); the default colours
  // are light grey on black; reverse swaps the two. -1 when a colour is none of the sixteen.
  int DosAttribute() const;
};

// How the program asked the terminal to report the mouse.
enum class MouseTracking : uint8_t { Off, Clicks, Drags, Motion };

// The screen of an xterm-compatible terminal emulator (libvterm) fed with what the program
// writes: cells and their colours, the cursor, and the modes the program sets.
class VirtualScreen {
 public:
  VirtualScreen(int columns, int rows);
  ~VirtualScreen();
  VirtualScreen(VirtualScreen&&) noexcept;
  VirtualScreen& operator=(VirtualScreen&&) noexcept;

  void Feed(std::string_view bytes);
  void Resize(int columns, int rows);

  int Columns() const;
  int Rows() const;
  // 1-based. A row as UTF-8 with trailing blanks cut.
  std::string Row(int row) const;
  // 1-based; throws std::out_of_range outside the screen.
  ScreenCell Cell(int column, int row) const;
  // Every row, one per line, for failure messages.
  std::string Text() const;
  bool Contains(std::string_view text) const;
  int CursorColumn() const;
  int CursorRow() const;
  bool CursorVisible() const;
  bool OnAlternateScreen() const;
  MouseTracking Mouse() const;
  int Bells() const;
  // Answers the program asked for (cursor position and device reports); the session sends them
  // back.
  std::string TakeReplies();

 private:
  struct Emulator;
  std::unique_ptr<Emulator> emulator_;
};

struct PtyOptions {
  std::string workingDirectory;  // empty: the test's own
  std::vector<std::pair<std::string, std::string>> environment;  // set on top of the defaults
  std::string term = "xterm-256color";
};

// A child process on a pseudo-terminal of the given size, with TERM, LANG and LC_ALL set
// (C.UTF-8) and LINES/COLUMNS removed. Output is read whenever a method is called.
class PtySession {
 public:
  PtySession(const std::string& program, const std::vector<std::string>& args, int columns = 80,
             int rows = 25, const PtyOptions& options = {});
  // Runs `body` in the forked child instead of a program; its result is the exit code.
  PtySession(const std::function<int()>& body, int columns = 80, int rows = 25,
             const PtyOptions& options = {});
  ~PtySession();  // a child still running is killed
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  void Send(std::string_view bytes);
  // Waits until the text is on the screen (true), or the timeout passes or the child ends with
  // it not there (false).
  bool WaitForText(std::string_view text, int timeoutMs = 5000);
  bool WaitFor(const std::function<bool(const VirtualScreen&)>& condition, int timeoutMs = 5000);
  // Waits until the child has been silent for `quietMs`.
  void WaitForQuiet(int quietMs = 100, int timeoutMs = 5000);

  const VirtualScreen& Screen();
  std::string ScreenRow(int row) { return Screen().Row(row); }
  std::string ScreenText() { return Screen().Text(); }
  // Everything the child wrote so far.
  const std::string& RawOutput();

  void Resize(int columns, int rows);
  void Signal(int sig);
  // Closes the terminal's master side, as a terminal window that is closed does: the child's
  // terminal hangs up. Nothing more is read or sent afterwards.
  void CloseTerminal();
  // The exit code; 128 + the signal number when a signal ended the child; -1 when it is still
  // running after the timeout. All its output has been read when it returns.
  int WaitExit(int timeoutMs = 5000);
  // Whether the pseudo-terminal is in the settings a shell expects (echo, canonical input,
  // signals).
  bool TerminalInShellMode() const;
  pid_t Pid() const { return pid_; }

 private:
  void Start(const std::function<void()>& child, int columns, int rows);
  // Reads what is there, waiting up to `timeoutMs` for the first bytes; false at end of output.
  bool Pump(int timeoutMs);
  void Reap(bool block);

  int master_ = -1;
  pid_t pid_ = -1;
  bool eof_ = false;
  bool exited_ = false;
  int status_ = 0;
  std::string raw_;
  VirtualScreen screen_;
};

}  // namespace calcport::e2e
