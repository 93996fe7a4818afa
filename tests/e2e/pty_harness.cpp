// The pseudo-terminal harness and its small xterm.
#include "e2e/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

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

std::string FunctionKey(int n, int modifier) {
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

namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The DEC special graphics set, for "ESC ( 0" line drawing.
char32_t LineDrawing(char32_t c) {
  switch (c) {
    case 'j': return U'\u2518';
    case 'k': return U'\u2510';
    case 'l': return U'\u250C';
    case 'm': return U'\u2514';
    case 'n': return U'\u253C';
    case 'q': return U'\u2500';
    case 't': return U'\u251C';
    case 'u': return U'\u2524';
    case 'v': return U'\u2534';
    case 'w': return U'\u252C';
    case 'x': return U'\u2502';
    case 'a': return U'\u2592';
    case '0': return U'\u2588';
    case '`': return U'\u25C6';
    case '~': return U'\u00B7';
    default: return c;
  }
}

}  // namespace

VirtualScreen::VirtualScreen(int columns, int rows)
    : columns_(columns), rows_(rows), grid_(static_cast<size_t>(columns * rows)),
      other_(grid_.size()), bottom_(rows - 1) {}

void VirtualScreen::Resize(int columns, int rows) {
  auto resized = [&](const Grid& old) {
    Grid g(static_cast<size_t>(columns * rows));
    for (int y = 0; y < std::min(rows, rows_); ++y)
      for (int x = 0; x < std::min(columns, columns_); ++x)
        g[static_cast<size_t>(y * columns + x)] = old[static_cast<size_t>(y * columns_ + x)];
    return g;
  };
  grid_ = resized(grid_);
  other_ = resized(other_);
  columns_ = columns;
  rows_ = rows;
  top_ = 0;
  bottom_ = rows - 1;
  x_ = std::min(x_, columns - 1);
  y_ = std::min(y_, rows - 1);
  pendingWrap_ = false;
}

std::string VirtualScreen::Row(int row) const {
  std::string out;
  if (row < 1 || row > rows_) return out;
  int last = columns_ - 1;
  const auto cell = [&](int x) { return grid_[static_cast<size_t>((row - 1) * columns_ + x)]; };
  while (last >= 0 && cell(last).ch == U' ') --last;
  for (int x = 0; x <= last; ++x) AppendUtf8(out, cell(x).ch);
  return out;
}

const ScreenCell& VirtualScreen::Cell(int column, int row) const {
  return grid_.at(static_cast<size_t>((row - 1) * columns_ + (column - 1)));
}

std::string VirtualScreen::Text() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) out += Row(row) + "\n";
  return out;
}

bool VirtualScreen::Contains(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row)
    if (Row(row).find(text) != std::string::npos) return true;
  return false;
}

std::string VirtualScreen::TakeReplies() { return std::exchange(replies_, {}); }

ScreenCell VirtualScreen::Blank() const {
  ScreenCell c;
  c.bg = pen_.reverse ? pen_.fg : pen_.bg;  // erasing fills with the current background
  return c;
}

int VirtualScreen::Param(size_t i, int fallback) const {
  return i < params_.size() && params_[i] > 0 ? params_[i] : fallback;
}

void VirtualScreen::Feed(std::string_view bytes) {
  for (char c : bytes) Byte(static_cast<uint8_t>(c));
}

void VirtualScreen::Byte(uint8_t b) {
  switch (state_) {
    case State::Ground:
      break;
    case State::Escape:
      EscapeFinal(b);
      return;
    case State::EscapeSkip:  // the one byte after ESC # and after a G1..G3 designation
      state_ = State::Ground;
      return;
    case State::Charset:
      lineDrawing_ = b == '0';
      state_ = State::Ground;
      return;
    case State::Csi:
      if (b >= 0x40 && b <= 0x7E) {
        state_ = State::Ground;
        CsiFinal(b);
      } else if (b == 0x1B) {
        state_ = State::Escape;
      } else if (b >= 0x20) {
        csi_ += static_cast<char>(b);
      } else {
        Control(b);  // control bytes act even inside a sequence
      }
      return;
    case State::String:  // OSC, DCS and the like: ignored up to BEL or ST
      if (b == 0x07) state_ = State::Ground;
      else if (b == 0x1B) state_ = State::StringEscape;
      return;
    case State::StringEscape:
      state_ = b == '\\' ? State::Ground : State::String;
      return;
  }
  if (utf8Left_ > 0) {
    if ((b & 0xC0) == 0x80) {
      utf8_ = (utf8_ << 6) | (b & 0x3F);
      if (--utf8Left_ == 0) Print(utf8_);
      return;
    }
    utf8Left_ = 0;
    Print(U'\uFFFD');
  }
  if (b < 0x20 || b == 0x7F) {
    Control(b);
  } else if (b < 0x80) {
    Print(lineDrawing_ ? LineDrawing(b) : b);
  } else if ((b & 0xE0) == 0xC0) {
    utf8_ = b & 0x1F;
    utf8Left_ = 1;
  } else if ((b & 0xF0) == 0xE0) {
    utf8_ = b & 0x0F;
    utf8Left_ = 2;
  } else if ((b & 0xF8) == 0xF0) {
    utf8_ = b & 0x07;
    utf8Left_ = 3;
  } else {
    Print(U'\uFFFD');
  }
}

void VirtualScreen::Control(uint8_t b) {
  switch (b) {
    case 0x07: ++bells_; break;
    case 0x08:
      if (x_ > 0) --x_;
      pendingWrap_ = false;
      break;
    case 0x09:
      x_ = std::min(columns_ - 1, (x_ / 8 + 1) * 8);
      pendingWrap_ = false;
      break;
    case 0x0A: case 0x0B: case 0x0C: LineFeed(); break;
    case 0x0D:
      x_ = 0;
      pendingWrap_ = false;
      break;
    case 0x1B:
      state_ = State::Escape;
      break;
    default: break;  // SO, SI, NUL, DEL: nothing to show
  }
}

void VirtualScreen::EscapeFinal(uint8_t b) {
  state_ = State::Ground;
  switch (b) {
    case '[':
      state_ = State::Csi;
      csi_.clear();
      break;
    case ']': case 'P': case '_': case '^': case 'X': state_ = State::String; break;
    case '(': state_ = State::Charset; break;
    case ')': case '*': case '+': case '#': state_ = State::EscapeSkip; break;
    case '7':
      savedX_ = x_;
      savedY_ = y_;
      break;
    case '8':
      x_ = savedX_;
      y_ = savedY_;
      pendingWrap_ = false;
      break;
    case 'D': LineFeed(); break;
    case 'E':
      x_ = 0;
      LineFeed();
      break;
    case 'M':
      if (y_ == top_) ScrollDown(top_, bottom_, 1);
      else if (y_ > 0) --y_;
      pendingWrap_ = false;
      break;
    case 'c':
      *this = VirtualScreen(columns_, rows_);
      break;
    default: break;  // keypad modes (= >) and the rest
  }
}

void VirtualScreen::LineFeed() {
  pendingWrap_ = false;
  if (y_ == bottom_) ScrollUp(top_, bottom_, 1);
  else if (y_ < rows_ - 1) ++y_;
}

void VirtualScreen::ScrollUp(int top, int bottom, int n) {
  n = std::min(n, bottom - top + 1);
  for (int y = top; y <= bottom; ++y)
    for (int x = 0; x < columns_; ++x) At(x, y) = y + n <= bottom ? At(x, y + n) : Blank();
}

void VirtualScreen::ScrollDown(int top, int bottom, int n) {
  n = std::min(n, bottom - top + 1);
  for (int y = bottom; y >= top; --y)
    for (int x = 0; x < columns_; ++x) At(x, y) = y - n >= top ? At(x, y - n) : Blank();
}

void VirtualScreen::EraseCells(int row, int from, int to) {
  for (int x = std::max(0, from); x <= std::min(columns_ - 1, to); ++x) At(x, row) = Blank();
}

void VirtualScreen::Print(char32_t ch) {
  if (pendingWrap_) {
    x_ = 0;
    LineFeed();
  }
  ScreenCell& cell = At(x_, y_);
  cell = pen_;
  cell.ch = ch;
  lastPrinted_ = ch;
  if (x_ == columns_ - 1) pendingWrap_ = true;
  else ++x_;
}

void VirtualScreen::CsiFinal(uint8_t final) {
  char marker = 0;
  std::string text = csi_;
  if (!text.empty() && text[0] >= 0x3C && text[0] <= 0x3F) {
    marker = text[0];
    text.erase(0, 1);
  }
  params_.clear();
  bool any = false;
  int value = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';' || c == ':') {
      params_.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  if (any || !params_.empty()) params_.push_back(any ? value : 0);

  if (marker == '?' && (final == 'h' || final == 'l')) {
    SetMode(final == 'h');
    return;
  }
  if (marker != 0) return;  // other private sequences: queries and settings without a picture

  const int n = Param(0, 1);
  switch (final) {
    case 'A': y_ = std::max(y_ < top_ ? 0 : top_, y_ - n); break;
    case 'B': y_ = std::min(y_ > bottom_ ? rows_ - 1 : bottom_, y_ + n); break;
    case 'C': x_ = std::min(columns_ - 1, x_ + n); break;
    case 'D': x_ = std::max(0, x_ - n); break;
    case 'E': x_ = 0; y_ = std::min(rows_ - 1, y_ + n); break;
    case 'F': x_ = 0; y_ = std::max(0, y_ - n); break;
    case 'G': case '`': x_ = std::clamp(n - 1, 0, columns_ - 1); break;
    case 'd': y_ = std::clamp(n - 1, 0, rows_ - 1); break;
    case 'H': case 'f':
      y_ = std::clamp(Param(0, 1) - 1, 0, rows_ - 1);
      x_ = std::clamp(Param(1, 1) - 1, 0, columns_ - 1);
      break;
    case 'J': {
      const int mode = params_.empty() ? 0 : params_[0];
      if (mode == 0) {
        EraseCells(y_, x_, columns_ - 1);
        for (int y = y_ + 1; y < rows_; ++y) EraseCells(y, 0, columns_ - 1);
      } else if (mode == 1) {
        for (int y = 0; y < y_; ++y) EraseCells(y, 0, columns_ - 1);
        EraseCells(y_, 0, x_);
      } else {
        for (int y = 0; y < rows_; ++y) EraseCells(y, 0, columns_ - 1);
      }
      break;
    }
    case 'K': {
      const int mode = params_.empty() ? 0 : params_[0];
      if (mode == 0) EraseCells(y_, x_, columns_ - 1);
      else if (mode == 1) EraseCells(y_, 0, x_);
      else EraseCells(y_, 0, columns_ - 1);
      break;
    }
    case 'X': EraseCells(y_, x_, x_ + n - 1); break;
    case '@':
      for (int x = columns_ - 1; x >= x_; --x) At(x, y_) = x - n >= x_ ? At(x - n, y_) : Blank();
      break;
    case 'P':
      for (int x = x_; x < columns_; ++x) At(x, y_) = x + n < columns_ ? At(x + n, y_) : Blank();
      break;
    case 'L':
      if (y_ >= top_ && y_ <= bottom_) ScrollDown(y_, bottom_, n);
      break;
    case 'M':
      if (y_ >= top_ && y_ <= bottom_) ScrollUp(y_, bottom_, n);
      break;
    case 'S': ScrollUp(top_, bottom_, n); break;
    case 'T': ScrollDown(top_, bottom_, n); break;
    case 'b':
      for (int i = 0; i < n; ++i) Print(lastPrinted_);
      break;
    case 'm': Sgr(); break;
    case 'r':
      top_ = std::clamp(Param(0, 1) - 1, 0, rows_ - 1);
      bottom_ = std::clamp(Param(1, rows_) - 1, top_, rows_ - 1);
      x_ = 0;
      y_ = 0;
      break;
    case 's':
      savedX_ = x_;
      savedY_ = y_;
      break;
    case 'u':
      x_ = savedX_;
      y_ = savedY_;
      break;
    case 'n':
      if (Param(0, 0) == 6)
        replies_ += "\x1b[" + std::to_string(y_ + 1) + ";" + std::to_string(x_ + 1) + "R";
      break;
    case 'c': replies_ += "\x1b[?1;2c"; break;
    default: break;
  }
  if (final != 'b' && final != 'm') pendingWrap_ = false;
}

void VirtualScreen::Sgr() {
  if (params_.empty()) params_.push_back(0);
  for (size_t i = 0; i < params_.size(); ++i) {
    const int p = params_[i];
    if (p == 0) pen_ = ScreenCell{};
    else if (p == 1) pen_.bold = true;
    else if (p == 22) pen_.bold = false;
    else if (p == 7) pen_.reverse = true;
    else if (p == 27) pen_.reverse = false;
    else if (p >= 30 && p <= 37) pen_.fg = p - 30;
    else if (p == 39) pen_.fg = -1;
    else if (p >= 40 && p <= 47) pen_.bg = p - 40;
    else if (p == 49) pen_.bg = -1;
    else if (p >= 90 && p <= 97) pen_.fg = p - 90 + 8;
    else if (p >= 100 && p <= 107) pen_.bg = p - 100 + 8;
    else if ((p == 38 || p == 48) && i + 1 < params_.size()) {
      if (params_[i + 1] == 5 && i + 2 < params_.size()) {
        (p == 38 ? pen_.fg : pen_.bg) = params_[i + 2];
        i += 2;
      } else if (params_[i + 1] == 2) {
        i += 4;  // direct colour: not used by the program
      }
    }
  }
}

void VirtualScreen::SetMode(bool on) {
  for (int mode : params_) {
    if (mode == 25) {
      cursorVisible_ = on;
    } else if (mode == 1049 || mode == 1047 || mode == 47) {
      if (on == alternate_) continue;
      if (on && mode == 1049) {
        savedX_ = x_;
        savedY_ = y_;
      }
      std::swap(grid_, other_);
      alternate_ = on;
      if (on) std::fill(grid_.begin(), grid_.end(), ScreenCell{});
      if (!on && mode == 1049) {
        x_ = savedX_;
        y_ = savedY_;
      }
      pendingWrap_ = false;
    }
  }
}

// ---- Session ----

namespace {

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
        for (const std::string& s : argvStrings) argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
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
        int code = 99;
        try {
          code = body();
        } catch (const std::exception& e) {
          std::fprintf(stderr, "%s\n", e.what());
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
      },
      columns, rows);
}

void PtySession::Start(const std::function<void()>& child, int columns, int rows) {
  struct winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  std::fflush(nullptr);  // nothing of the parent's buffers may be written twice
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) {
    child();
    _exit(127);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
}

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
      if (!replies.empty()) Send(replies);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    eof_ = true;  // EIO: the child and everything it started have closed the terminal
    return false;
  }
}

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

const VirtualScreen& PtySession::Screen() {
  Pump(0);
  return screen_;
}

const std::string& PtySession::RawOutput() {
  Pump(0);
  return raw_;
}

void PtySession::Resize(int columns, int rows) {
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

int PtySession::WaitExit(int timeoutMs) {
  const int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    Reap(false);
    if (exited_) break;
    if (NowMs() >= deadline) return -1;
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

bool PtySession::TerminalInShellMode() const {
  struct termios t{};
  if (tcgetattr(master_, &t) != 0) return false;
  return (t.c_lflag & ECHO) && (t.c_lflag & ICANON) && (t.c_lflag & ISIG);
}

}  // namespace calcport::e2e
