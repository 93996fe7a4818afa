// The pseudo-terminal harness; the screen is libvterm's.
#include "e2e/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace calcport::e2e {

// ---- Keys ----

namespace keys {

// F1 to F4 are sent as ESC O P to ESC O S, or with a modifier as ESC [ 1 ; modifier letter; F5 to
// F12 are sent as a number and a tilde. So n = 6 with modifier 2 looks up 17 and gives ESC [ 17 ;
// 2 ~. A modifier of 1 or less counts as none.
std::string FunctionKey(int n, int modifier) {
  // Indexed by n itself. The numbers skip 16 and 22, so they cannot be computed from n by adding a
  // constant.
  static constexpr int kTilde[13] = {0, 0, 0, 0, 0, 15, 17, 18, 19, 20, 21, 23, 24};
  if (n >= 1 && n <= 4) {
    const char final = static_cast<char>('P' + n - 1);
    if (modifier <= 1) return std::string("\x1bO") + final;
    return "\x1b[1;" + std::to_string(modifier) + final;
  }
  if (n < 5 || n > 12) throw std::invalid_argument("no such function key");
  const std::string number = std::to_string(kTilde[n]);
  if (modifier <= 1) return "\x1b[" + number + "~";
  return "\x1b[" + number + ";" + std::to_string(modifier) + "~";
}

// Puts the modifier into the plain sequence of a key: with modifier 5, ESC O A becomes ESC [ 1 ; 5
// A and ESC [ 3 ~ becomes ESC [ 3 ; 5 ~. The key must be unmodified, since a second modifier would
// just be appended to the first.
std::string Modified(std::string_view key, int modifier) {
  const std::string mod = std::to_string(modifier);
  if (key.size() == 3 && key.substr(0, 2) == "\x1bO") return "\x1b[1;" + mod + key[2];
  if (key.size() >= 4 && key.back() == '~')
    return std::string(key.substr(0, key.size() - 1)) + ";" + mod + "~";
  throw std::invalid_argument("not a cursor or editing key");
}

std::string Alt(char c) { return std::string("\x1b") + c; }

}  // namespace keys

// ---- Virtual screen ----

struct VirtualScreen::Emulator {
  struct Free {
    void operator()(VTerm* vt) const { vterm_free(vt); }
  };
  std::unique_ptr<VTerm, Free> vt;
  // Belongs to vt and is freed with it.
  VTermScreen* screen = nullptr;
  bool cursorVisible = true;
  bool alternate = false;
  MouseTracking mouse = MouseTracking::Off;
  int bells = 0;
  // What the emulator answers to the program's queries, kept here until TakeReplies hands it on
  // for Pump to send to the child.
  std::string replies;

  static int SetProperty(VTermProp prop, VTermValue* value, void* user) {
    auto& self = *static_cast<Emulator*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE: self.cursorVisible = value->boolean != 0; break;
      case VTERM_PROP_ALTSCREEN: self.alternate = value->boolean != 0; break;
      case VTERM_PROP_MOUSE:
        self.mouse = value->number == VTERM_PROP_MOUSE_CLICK  ? MouseTracking::Clicks
                     : value->number == VTERM_PROP_MOUSE_DRAG ? MouseTracking::Drags
                     : value->number == VTERM_PROP_MOUSE_MOVE ? MouseTracking::Motion
                                                              : MouseTracking::Off;
        break;
      default: break;
    }
    return 1;  // taken: the terminal keeps the new value (it switches screens only then)
  }
  static int Bell(void* user) {
    ++static_cast<Emulator*>(user)->bells;
    return 1;
  }
  static void Output(const char* bytes, size_t length, void* user) {
    static_cast<Emulator*>(user)->replies.append(bytes, length);
  }

  // libvterm keeps this as the user pointer of its callbacks, so an Emulator must stay at one
  // address. VirtualScreen holds it through a pointer and can therefore still be moved. Note that
  // libvterm takes rows before columns.
  Emulator(int columns, int rows) : vt(vterm_new(rows, columns)) {
    if (!vt) throw std::runtime_error("vterm_new failed");
    vterm_set_utf8(vt.get(), 1);
    vterm_output_set_callback(vt.get(), Output, this);
    screen = vterm_obtain_screen(vt.get());
    // Static because libvterm keeps the pointer to this table instead of copying it.
    static constexpr VTermScreenCallbacks kCallbacks = {
        .damage = nullptr, .moverect = nullptr, .movecursor = nullptr,
        .settermprop = SetProperty, .bell = Bell, .resize = nullptr,
        .sb_pushline = nullptr, .sb_popline = nullptr};
    vterm_screen_set_callbacks(screen, &kCallbacks, this);
    // Without this libvterm has no second buffer and does not switch to the alternate screen.
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
  }

  // libvterm 0.1 sets or resets only the first mode of "CSI ? Pm h" (or l), where xterm sets
  // every one, and ncurses sends them so ("CSI ? 1006 ; 1000 h" turns the mouse on). Such a
  // sequence goes to the emulator one mode at a time; everything else goes as it came.
  std::string pending;  // ESC, '[', '?', then digits and ';': perhaps such a sequence

  // The length of pending is the state of the scan. ESC [ ? 1006 ; 1000 h goes out as ESC [ ? 1006
  // h followed by ESC [ ? 1000 h. As pending outlives the call, a sequence cut in two by a read is
  // still put together; until its next byte comes, the emulator has not seen its beginning.
  void Write(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
      const size_t n = pending.size();
      if (n == 0) {
        if (c == '\x1b') pending = c;
        else out += c;
        continue;
      }
      if ((n == 1 && c == '[') || (n == 2 && c == '?') ||
          (n >= 3 && ((c >= '0' && c <= '9') || c == ';'))) {
        pending += c;
        continue;
      }
      if (n >= 3 && (c == 'h' || c == 'l')) {
        const std::string_view modes = std::string_view(pending).substr(3);
        size_t from = 0;
        for (;;) {
          // When no semicolon is left, find gives npos and min turns it into the end of the list,
          // which ends the loop after the last mode.
          const size_t to = std::min(modes.find(';', from), modes.size());
          out.append("\x1b[?").append(modes.substr(from, to - from)) += c;
          if (to == modes.size()) break;
          from = to + 1;
        }
        pending.clear();
      } else {
        // Not a mode sequence after all: the held bytes go out unchanged. An ESC at this point may
        // begin the next sequence, so it is held in its turn.
        out += pending;
        pending.clear();
        if (c == '\x1b') pending = c;
        else out += c;
      }
    }
    vterm_input_write(vt.get(), out.data(), out.size());
  }

  VTermPos Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt.get()), &pos);
    return pos;
  }
};

namespace {

// A terminal colour as a number: the palette index, -1 for the default colour, and 256 (no
// colour the program uses) for a direct RGB colour.
int ColourNumber(const VTermColor& colour, bool foreground) {
  // Asked first because a default colour also carries an ordinary colour value, which the tests
  // below would report instead of -1.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return 256;
}

// curses numbers the eight colours red, green, blue in bits 0..2; DOS blue, green, red.
int DosColour(int terminal) {
  // Swaps bits 0 and 2 and keeps green and the bright bit: 11 (1011) becomes 14 (1110), and 4
  // becomes 1. Applied twice, it gives the number back.
  return ((terminal & 1) << 2) | (terminal & 2) | ((terminal & 4) >> 2) | (terminal & 8);
}

}  // namespace

// The attribute byte a DOS program would have used, background in the high four bits: foreground
// 11 on background 4 gives 0x1E. Default colours count as light grey on black, and a colour beyond
// the sixteen gives -1.
int ScreenCell::DosAttribute() const {
  int f = fg < 0 ? 7 : fg;
  int b = bg < 0 ? 0 : bg;
  // Eight-colour terminals show a bright colour as bold, so bold 3 becomes 11, the same yellow as
  // on a terminal with sixteen colours. This comes before the swap for reverse, because bold
  // belongs to the foreground.
  if (bold && f < 8) f += 8;
  if (f > 15 || b > 15) return -1;
  if (reverse) std::swap(f, b);
  return DosColour(b) << 4 | DosColour(f);
}

VirtualScreen::VirtualScreen(int columns, int rows)
    : emulator_(std::make_unique<Emulator>(columns, rows)) {}
// Defaulted here, where Emulator is complete, as the unique_ptr needs that to delete it.
VirtualScreen::~VirtualScreen() = default;
VirtualScreen::VirtualScreen(VirtualScreen&&) noexcept = default;
VirtualScreen& VirtualScreen::operator=(VirtualScreen&&) noexcept = default;

void VirtualScreen::Feed(std::string_view bytes) {
  emulator_->Write(bytes);
}

void VirtualScreen::Resize(int columns, int rows) {
  vterm_set_size(emulator_->vt.get(), rows, columns);
}

int VirtualScreen::Columns() const {
  int rows = 0, columns = 0;
  vterm_get_size(emulator_->vt.get(), &rows, &columns);
  return columns;
}

int VirtualScreen::Rows() const {
  int rows = 0, columns = 0;
  vterm_get_size(emulator_->vt.get(), &rows, &columns);
  return rows;
}

// Rows count from 1, and one outside the screen gives an empty string, where Cell throws. A wholly
// blank row is empty too: find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is
// erased.
std::string VirtualScreen::Row(int row) const {
  if (row < 1 || row > Rows()) return {};
  const int columns = Columns();
  // The end row and end column are exclusive.
  const VTermRect rect{.start_row = row - 1, .end_row = row, .start_col = 0, .end_col = columns};
  // At most a few UTF-8 characters per cell (a base character and what combines with it).
  std::string text(static_cast<size_t>(columns) * VTERM_MAX_CHARS_PER_CELL * 4, '\0');
  text.resize(vterm_screen_get_text(emulator_->screen, text.data(), text.size(), rect));
  // Cells the program wrote a space into count as blank too.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

ScreenCell VirtualScreen::Cell(int column, int row) const {
  if (column < 1 || column > Columns() || row < 1 || row > Rows())
    throw std::out_of_range("no cell (" + std::to_string(column) + "," + std::to_string(row) +
                            ") on the screen");
  VTermScreenCell cell{};
  vterm_screen_get_cell(emulator_->screen, VTermPos{.row = row - 1, .col = column - 1}, &cell);
  ScreenCell out;
  // libvterm marks the right half of a double-width character with -1, which is reported as 0. A
  // cell never written has 0 there and keeps the value ScreenCell starts with.
  if (cell.chars[0] == static_cast<uint32_t>(-1)) out.ch = 0;
  else if (cell.chars[0] != 0) out.ch = cell.chars[0];
  out.fg = ColourNumber(cell.fg, true);
  out.bg = ColourNumber(cell.bg, false);
  out.bold = cell.attrs.bold != 0;
  out.reverse = cell.attrs.reverse != 0;
  return out;
}

std::string VirtualScreen::Text() const {
  std::string out;
  for (int row = 1; row <= Rows(); ++row) out += Row(row) + "\n";
  return out;
}

// Looks at one row at a time, so text wrapped onto a second row is not found as a whole.
bool VirtualScreen::Contains(std::string_view text) const {
  for (int row = 1; row <= Rows(); ++row)
    if (Row(row).find(text) != std::string::npos) return true;
  return false;
}

int VirtualScreen::CursorColumn() const { return emulator_->Cursor().col + 1; }
int VirtualScreen::CursorRow() const { return emulator_->Cursor().row + 1; }
bool VirtualScreen::CursorVisible() const { return emulator_->cursorVisible; }
bool VirtualScreen::OnAlternateScreen() const { return emulator_->alternate; }
MouseTracking VirtualScreen::Mouse() const { return emulator_->mouse; }
int VirtualScreen::Bells() const { return emulator_->bells; }
// Empties the store as it reads it, so no reply is sent twice.
std::string VirtualScreen::TakeReplies() { return std::exchange(emulator_->replies, {}); }

// ---- Session ----

namespace {

// The steady clock, so that setting the system time cannot stretch or cut a timeout.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void PrepareChildEnvironment(const PtyOptions& options) {
  setenv("TERM", options.term.c_str(), 1);
  setenv("LANG", "C.UTF-8", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  // ncurses would take these over the size of the pseudo-terminal.
  unsetenv("LINES");
  unsetenv("COLUMNS");
  // After the defaults above, so that a test can replace them, as the one that sets LC_ALL to C
  // does.
  for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
  if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(126);
  // The test runner may have ignored or blocked signals; the child starts as a shell starts it.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGWINCH, SIGTSTP})
    signal(sig, SIG_DFL);
}

}  // namespace

PtySession::PtySession(const std::string& program, const std::vector<std::string>& args,
                       int columns, int rows, const PtyOptions& options)
    : screen_(columns, rows) {
  std::vector<std::string> argvStrings{program};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  Start(
      [argvStrings, options] {
        PrepareChildEnvironment(options);
        std::vector<char*> argv;
        // The pointers lead into the strings captured by the lambda, which live until execv
        // replaces the process.
        for (const std::string& s : argvStrings) argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. Standard error is the pseudo-terminal here, so the
        // message appears on the session's screen.
        std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
      },
      columns, rows);
}

PtySession::PtySession(const std::function<int()>& body, int columns, int rows,
                       const PtyOptions& options)
    : screen_(columns, rows) {
  Start(
      [body, options] {
        PrepareChildEnvironment(options);
        // Stays the exit code when body throws a std::exception.
        int code = 99;
        try {
          code = body();
        } catch (const std::exception& e) {
          std::fprintf(stderr, "%s\n", e.what());
        }
        // _exit does not flush stdio, so what body printed last would be lost without this. _exit
        // is used to keep the forked copy from running the test runner's exit handlers.
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
      },
      columns, rows);
}

// The size is given to forkpty, so the child finds it right from its first look.
void PtySession::Start(const std::function<void()>& child, int columns, int rows) {
  struct winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  std::fflush(nullptr);  // nothing of the parent's buffers may be written twice
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) {
    child();
    // The child must never return into the test code.
    _exit(127);
  }
  // Lets Pump read until nothing is left, and keeps Send from blocking while the child itself
  // waits for its output to be read.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
}

// False means that the terminal has ended; true says only that it is still open, even when nothing
// arrived in time.
bool PtySession::Pump(int timeoutMs) {
  if (eof_) return false;
  struct pollfd p{master_, POLLIN, 0};
  const int ready = poll(&p, 1, timeoutMs);
  if (ready <= 0) return true;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      raw_.append(buffer, static_cast<size_t>(n));
      screen_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      const std::string replies = screen_.TakeReplies();
      // Send may call Pump again when the terminal is full; the replies were already taken out, so
      // the inner call cannot repeat them.
      if (!replies.empty()) Send(replies);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    eof_ = true;  // EIO: the child and everything it started have closed the terminal
    return false;
  }
}

// Collects the child once and keeps its status. After that the process number may belong to
// another process, which is why Signal and the destructor check exited_ before they kill.
void PtySession::Reap(bool block) {
  if (exited_ || pid_ <= 0) return;
  int status = 0;
  const pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (r == pid_) {
    exited_ = true;
    status_ = status;
  }
}

void PtySession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      Pump(10);  // the child is not reading: make room by reading its output
    } else {
      return;
    }
  }
}

// The condition is tried after each reading and before the deadline is checked, so it is tested at
// least once, and also on the last output before the terminal ended.
bool PtySession::WaitFor(const std::function<bool(const VirtualScreen&)>& condition,
                         int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    Pump(0);
    if (condition(screen_)) return true;
    const int64_t left = deadline - NowMs();
    if (left <= 0 || eof_) return false;
    Pump(static_cast<int>(std::min<int64_t>(left, 50)));
  }
}

bool PtySession::WaitForText(std::string_view text, int timeoutMs) {
  return WaitFor([text](const VirtualScreen& s) { return s.Contains(text); }, timeoutMs);
}

// Returns after quietMs without new bytes, but also at the timeout or the end of the terminal,
// without telling which.
void PtySession::WaitForQuiet(int quietMs, int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  size_t seen = raw_.size();
  int64_t quietSince = NowMs();
  while (!eof_ && NowMs() < deadline) {
    Pump(10);
    if (raw_.size() != seen) {
      seen = raw_.size();
      quietSince = NowMs();
    } else if (NowMs() - quietSince >= quietMs) {
      return;
    }
  }
}

// The reference is to the live screen, which changes with later calls that read output. The same
// holds for RawOutput: keep a size or a copy to compare with later.
const VirtualScreen& PtySession::Screen() {
  Pump(0);
  return screen_;
}

const std::string& PtySession::RawOutput() {
  Pump(0);
  return raw_;
}

void PtySession::Resize(int columns, int rows) {
  // Output already waiting was drawn for the old size, so it is fed to the emulator before that
  // changes.
  Pump(0);
  struct winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &size);  // the kernel tells the child with SIGWINCH
  screen_.Resize(columns, rows);
}

void PtySession::Signal(int sig) {
  if (pid_ > 0 && !exited_) kill(pid_, sig);
}

// Closing the master side hangs up the child's terminal. Output is read first, as none can be read
// afterwards; the -1 keeps the destructor from closing the descriptor again.
void PtySession::CloseTerminal() {
  Pump(0);
  if (master_ >= 0) close(master_);
  master_ = -1;
  eof_ = true;
}

// Keeps reading while it waits, because a child blocked on a full terminal would never exit. Gives
// -1 at the timeout, and 128 plus the number for a signal, as a shell does: SIGTERM (15) gives
// 143.
int PtySession::WaitExit(int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    Reap(false);
    if (exited_) break;
    if (NowMs() >= deadline) return -1;
    // At the end of the terminal Pump returns at once, and without the sleep this loop would spin
    // until the child is collected.
    if (!Pump(20)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  while (Pump(0) && !eof_) {
    // Whatever is still buffered in the terminal; read until it is empty.
    struct pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
  }
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
  return -1;
}

// On Linux the master side reports the settings the child's side has, so this also works after the
// child has exited, as long as the master is open. Echo, line editing and signal keys must all be
// on.
bool PtySession::TerminalInShellMode() const {
  struct termios t{};
  if (tcgetattr(master_, &t) != 0) return false;
  return (t.c_lflag & ECHO) && (t.c_lflag & ICANON) && (t.c_lflag & ISIG);
}

}  // namespace calcport::e2e
