// The ncursesw terminal: drawing the screen model, key and mouse input, sound and time.
#include "platform/terminal/ncurses_terminal.h"

#define NCURSES_WIDECHAR 1
#include <ncurses.h>

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <thread>

#include "platform/terminal/cp437.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_guard.h"
#include "platform/terminal/text_wrap.h"
#include "platform/terminal/wake_pipe.h"

namespace calcport::terminal {
namespace {

constexpr int kEscapeDelayMs = 25;
// A paste whose end never comes ends once the terminal has sent nothing for this long.
constexpr int kPasteQuietMs = 1000;
constexpr std::string_view kButtonMotionOn = "\x1b[?1002h";
constexpr std::string_view kButtonMotionOff = "\x1b[?1002l";
// Key codes for the sequences taught with define_key; far above those ncurses hands out itself.
constexpr int kFirstTaughtKey = KEY_MAX + 1024;

// Resizes come as SIGWINCH; the handler only wakes the wait, which then looks at the size.
struct sigaction g_previousWinch;

void OnWinch(int) { WakePipe::Notify(); }

void CatchResizes() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnWinch;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &g_previousWinch);
}

// A descriptor that is readable when standard input or the wake pipe is.
int MakeInputPoll() {
  const int fd = epoll_create1(EPOLL_CLOEXEC);
  if (fd < 0) return -1;
  for (const int watched : {STDIN_FILENO, WakePipe::ReadFd()}) {
    if (watched < 0) continue;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = watched;
    epoll_ctl(fd, EPOLL_CTL_ADD, watched, &event);
  }
  return fd;
}

// Checked before anything else is set up: the terminal guard needs the terminal's settings.
int TerminalFd() {
  // The character type alone comes from the environment (for UTF-8 output and typed characters);
  // numbers and collation stay in the C locale.
  std::setlocale(LC_CTYPE, "");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw std::runtime_error("standard input and output must be a terminal");
  return STDOUT_FILENO;
}

const char* TerminfoString(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return nullptr;
  return s;
}

// DOS colour numbers have blue in bit 0 and red in bit 2; curses has them the other way round.
short CursesColour(int dos) {
  return static_cast<short>(((dos & 1) << 2) | (dos & 2) | ((dos & 4) >> 2) | (dos & 8));
}

// A stand-in for a glyph the locale's character set cannot show.
wchar_t AsciiStandIn(char32_t u) {
  if (u >= 0x2500 && u <= 0x257F) {  // box drawing
    if (u == 0x2550) return L'=';
    if (u == 0x2500 || u == 0x2501) return L'-';
    if (u == 0x2502 || u == 0x2503 || u == 0x2551) return L'|';
    return L'+';
  }
  if (u >= 0x2580 && u <= 0x259F) return L'#';  // blocks and shades
  return L'?';
}

bool Representable(wchar_t wc) {
  char buffer[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(buffer, wc, &state) != static_cast<size_t>(-1) && wcwidth(wc) == 1;
}

void WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

int64_t MonotonicUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

NcursesTerminal::NcursesTerminal() : guard_(TerminalFd()), speaker_(STDOUT_FILENO) {
  const char* term = std::getenv("TERM");
  linuxConsole_ = term != nullptr && std::strncmp(term, "linux", 5) == 0;
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  for (int b = 0; b < 256; ++b) {
    const char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
    const auto wc = static_cast<wchar_t>(u);
    glyphs_[static_cast<size_t>(b)] = (u < 0x80 || Representable(wc)) ? wc : AsciiStandIn(u);
  }

  // Before the terminal description is read: makes kDC5, kIC5 and friends visible.
  use_extended_names(TRUE);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    throw std::runtime_error(std::string("the terminal type '") + (term ? term : "") +
                             "' is not known here; set TERM to a known one, e.g. xterm-256color");
  }
  // A terminal that cannot place the cursor (TERM=dumb) cannot show a full screen.
  if (TerminfoString("cup") == nullptr) {
    endwin();
    delscreen(screen);
    throw std::runtime_error(std::string("the terminal type '") + (term ? term : "") +
                             "' cannot move the cursor, and Calcport needs a full-screen "
                             "terminal; set TERM to one that can, e.g. xterm-256color");
  }
  // Every key arrives as a key: Ctrl+C aborts a transfer like any other key, and the editor gets
  // Ctrl+S, Ctrl+Q and Ctrl+Z. Enter comes as CR, as on the PC.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  // ncurses would look for typed keys while it draws (a poll each time, and a flush of what it
  // has so far): a redraw is one write, and the next key waits for it.
  typeahead(-1);
  if (has_colors()) {
    start_color();
    colours16_ = COLORS >= 16;
  }
  LearnKeys();
  // Motion is reported so that a drag can be told; double clicks are told here, from the time
  // between two presses, so that a press is never held back waiting for a click. A press and
  // its release that arrive in one read are still joined by ncurses into a click (or a double
  // click), which it drops unless the mask asks for clicks too: they are taken apart again below.
  mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED | BUTTON2_RELEASED |
                BUTTON3_PRESSED | BUTTON3_RELEASED | BUTTON4_PRESSED | BUTTON5_PRESSED |
                BUTTON1_CLICKED | BUTTON2_CLICKED | BUTTON3_CLICKED | BUTTON1_DOUBLE_CLICKED |
                BUTTON2_DOUBLE_CLICKED | BUTTON3_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED |
                BUTTON2_TRIPLE_CLICKED | BUTTON3_TRIPLE_CLICKED | REPORT_MOUSE_POSITION,
            nullptr);
  mouseinterval(0);
  xtermMouse_ = TerminfoString("kmous") != nullptr;
  getmaxyx(stdscr, reportedSize_.rows, reportedSize_.columns);
  CatchResizes();
  epollFd_ = MakeInputPoll();
  // Pasted text comes bracketed, so that it is told from typed keys.
  WriteAll(kBracketedPasteOn);
  // Until the screen has once been left and taken back, ncurses sends its output after every
  // cursor move; from then on a redraw goes out in one write. The terminal stays on the
  // alternate screen meanwhile: the strings that leave and enter it are silenced for the time.
  {
    char* leave = const_cast<char*>(TerminfoString("rmcup"));
    char* enter = const_cast<char*>(TerminfoString("smcup"));
    const char leaveFirst = leave ? leave[0] : '\0', enterFirst = enter ? enter[0] : '\0';
    if (leave) leave[0] = '\0';
    if (enter) enter[0] = '\0';
    refresh();
    endwin();
    refresh();
    if (leave) leave[0] = leaveFirst;
    if (enter) enter[0] = enterFirst;
  }

  // What endwin would send, ready for a signal handler that cannot call ncurses.
  std::string restore;
  for (const char* cap : {"op", "sgr0", "cnorm", "rmkx"})
    if (const char* s = TerminfoString(cap)) restore += s;
  restore += kBracketedPasteOff;
  if (TerminfoString("kmous")) restore += "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
  if (const char* s = TerminfoString("rmcup")) restore += s;
  else restore += "\r\n";
  guard_.SetRestoreSequence(restore);
  guard_.SetSpeakerFd(speaker_.Fd());
}

NcursesTerminal::~NcursesTerminal() { Restore(); }

void NcursesTerminal::Restore() {
  if (restored_) return;
  restored_ = true;
  sigaction(SIGWINCH, &g_previousWinch, nullptr);
  if (epollFd_ >= 0) close(epollFd_);
  epollFd_ = -1;
  speaker_.Tone(0);
  curs_set(1);
  if (buttonMotionOn_) WriteAll(kButtonMotionOff);
  WriteAll(kBracketedPasteOff);
  endwin();
  std::fflush(stdout);
  guard_.Disarm();
}

void NcursesTerminal::Suspend() {
  if (restored_ || suspended_) return;
  suspended_ = true;
  speaker_.Tone(0);
  curs_set(1);
  if (buttonMotionOn_) WriteAll(kButtonMotionOff);
  buttonMotionOn_ = false;
  WriteAll(kBracketedPasteOff);
  def_prog_mode();
  endwin();
  std::fflush(stdout);
}

void NcursesTerminal::Resume() {
  if (restored_ || !suspended_) return;
  suspended_ = false;
  reset_prog_mode();
  WriteAll(kBracketedPasteOn);
  // Whatever the other program left on the screen is not what we showed.
  clearok(curscr, TRUE);
  shownValid_ = false;
  std::fill(dirty_.begin(), dirty_.end(), 1);
  if (havePicture_) Draw();
}

std::string NcursesTerminal::TooSmallMessage(int columns, int rows) {
  return "Calcport needs a terminal of at least " + std::to_string(kSmallestScreen.columns) + "x" +
         std::to_string(kSmallestScreen.rows) + "; this one is " + std::to_string(columns) +
         "x" + std::to_string(rows) + ".";
}

// ---- Output ----

ScreenSize NcursesTerminal::Size() const {
  int rows = 0, columns = 0;
  getmaxyx(stdscr, rows, columns);
  return {columns, rows};
}

void NcursesTerminal::Present(const CellGrid& cells, const CursorState& cursor) {
  if (restored_ || suspended_) return;
  const bool whole = lastGrid_ != &cells || wanted_.Columns() != cells.Columns() ||
                     wanted_.Rows() != cells.Rows() || !havePicture_;
  if (whole) {
    wanted_.Resize(cells.Columns(), cells.Rows());
    shownValid_ = false;
  }
  dirty_.resize(static_cast<size_t>(cells.Rows()), 1);
  for (int y = 0; y < cells.Rows(); ++y) {
    if (!whole && !cells.RowChanged(y)) continue;
    for (int x = 0; x < cells.Columns(); ++x) wanted_.Put(x, y, cells.At(x, y));
    dirty_[static_cast<size_t>(y)] = 1;
  }
  lastGrid_ = &cells;
  cursor_ = cursor;
  havePicture_ = true;
  Draw();
}

void NcursesTerminal::Draw() {
  int rows = 0, columns = 0;
  getmaxyx(stdscr, rows, columns);
  // Below the smallest size, or smaller than the picture, nothing would be whole.
  if (columns < kSmallestScreen.columns || rows < kSmallestScreen.rows ||
      columns < wanted_.Columns() || rows < wanted_.Rows()) {
    attrset(A_NORMAL);
    erase();
    const std::vector<std::string> lines =
        WrapWords(TooSmallMessage(columns, rows), static_cast<size_t>(std::max(columns, 0)));
    const int count = static_cast<int>(lines.size());
    const int top = rows > count ? (rows - count) / 2 : 0;
    for (size_t i = 0; i < lines.size() && top + static_cast<int>(i) < rows; ++i) {
      const int left = (columns - static_cast<int>(lines[i].size())) / 2;
      mvaddnstr(top + static_cast<int>(i), left > 0 ? left : 0, lines[i].c_str(), columns);
    }
    curs_set(0);
    refresh();
    shownValid_ = false;
    return;
  }
  if (!shownValid_) {
    attrset(A_NORMAL);
    erase();
    shown_.Resize(wanted_.Columns(), wanted_.Rows());
    std::fill(dirty_.begin(), dirty_.end(), 1);
  }
  const int drawRows = std::min(rows, wanted_.Rows());
  const int drawColumns = std::min(columns, wanted_.Columns());
  for (int y = 0; y < drawRows; ++y) {
    if (!dirty_[static_cast<size_t>(y)]) continue;
    dirty_[static_cast<size_t>(y)] = 0;
    for (int x = 0; x < drawColumns; ++x) {
      const Cell& cell = wanted_.At(x, y);
      if (shownValid_ && shown_.At(x, y) == cell) continue;
      DrawCell(x + 1, y + 1, cell);
      shown_.Put(x, y, cell);
    }
  }
  shownValid_ = true;
  if (cursor_.visible && cursor_.column < columns && cursor_.row < rows) {
    curs_set(cursor_.block ? 2 : 1);
    move(cursor_.row, cursor_.column);
  } else {
    curs_set(0);
  }
  refresh();
  // ncurses asks xterm-like terminals for presses and releases only (mode 1000); mode 1002
  // adds motion while a button is held, which a drag needs. The modes replace each other, so
  // it is sent once ncurses' own request has gone out, past ncurses' output buffer.
  if (xtermMouse_ && !buttonMotionOn_) {
    WriteAll(kButtonMotionOn);
    buttonMotionOn_ = true;
  }
}

void NcursesTerminal::DrawCell(int column, int row, const Cell& cell) {
  const int fg = cell.Foreground();
  const int bg = cell.Background();
  attr_t attrs = A_NORMAL;
  if (has_colors()) {
    if (!colours16_ && fg >= 8) attrs |= A_BOLD;
  } else {
    if (bg != 0) attrs |= A_REVERSE;
    if (fg >= 8) attrs |= A_BOLD;
  }
  const wchar_t text[2] = {glyphs_[cell.ch], L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, static_cast<short>(ColourPair(cell.attr)), nullptr);
  // The bottom-right cell reports an error (the cursor cannot move on) but is drawn.
  mvadd_wch(row - 1, column - 1, &cc);
}

int NcursesTerminal::ColourPair(uint8_t attr) {
  if (!has_colors()) return 0;
  // Without 16 colours a bright foreground is its dark colour in bold.
  const auto key = static_cast<uint8_t>(colours16_ ? (attr & 0x7F) : (attr & 0x77));
  if (pairOfAttr_[key] != 0) return pairOfAttr_[key];
  if (colourPairsUsed_ + 1 >= COLOR_PAIRS) return 0;  // out of pairs: default colours
  ++colourPairsUsed_;
  init_pair(static_cast<short>(colourPairsUsed_), CursesColour(key & 0x0F), CursesColour(key >> 4));
  pairOfAttr_[key] = static_cast<int16_t>(colourPairsUsed_);
  return colourPairsUsed_;
}

// ---- Input ----

void NcursesTerminal::LearnKeys() {
  struct Base { const char* name; Key key; };
  constexpr Base kBases[] = {
      {"kDC", Key::Del},   {"kIC", Key::Ins},   {"kUP", Key::Up},    {"kDN", Key::Down},
      {"kLFT", Key::Left}, {"kRIT", Key::Right}, {"kHOM", Key::Home}, {"kEND", Key::End},
      {"kPRV", Key::PgUp}, {"kNXT", Key::PgDn},
  };
  // Extended names carry xterm's modifier number as a suffix; their key codes are handed out
  // when the description is read, so they are looked up, never assumed.
  for (const Base& base : kBases) {
    for (int suffix = 2; suffix <= 8; ++suffix) {
      const std::string name = base.name + std::to_string(suffix);
      const char* sequence = TerminfoString(name.c_str());
      if (sequence == nullptr) continue;
      const int code = key_defined(sequence);
      if (code > 0) extraKeys_.emplace(code, KeyEvent::Of(base.key, XtermModifiers(suffix)));
    }
  }
  // Terminals described without the modified keys (or without F5..F12) mostly send xterm's
  // sequences all the same: teach them to ncurses where nothing else is bound to them.
  int next = kFirstTaughtKey;
  for (const KeySequence& sequence : XtermKeySequences()) {
    if (key_defined(sequence.bytes.c_str()) != 0) continue;
    if (define_key(sequence.bytes.c_str(), next) != OK) continue;
    extraKeys_.emplace(next, sequence.event);
    ++next;
  }
}

bool NcursesTerminal::ReadRaw(RawInput& input, int timeoutMs) {
  if (!lookahead_.empty()) {
    input = lookahead_.front();
    lookahead_.pop_front();
    return true;
  }
  wtimeout(stdscr, timeoutMs);
  wint_t ch = 0;
  const int result = wget_wch(stdscr, &ch);
  if (result == ERR) return false;
  input.isKeyCode = result == KEY_CODE_YES;
  input.value = static_cast<int>(ch);
  return true;
}

bool NcursesTerminal::TakeResize(InputEvent& event) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row != 0 && size.ws_col != 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resizeterm(size.ws_row, size.ws_col);
  }
  const ScreenSize now = Size();
  if (now == reportedSize_) return false;
  reportedSize_ = now;
  shownValid_ = false;
  if (havePicture_) Draw();
  event = ResizeEvent{now.columns, now.rows};
  return true;
}

bool NcursesTerminal::WaitReadable(int timeoutMs, bool& woken, bool& input) {
  woken = false;
  input = false;
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {WakePipe::ReadFd(), POLLIN, 0}};
  // Once the terminal has hung up, standard input is always "readable": only a wake can come.
  pollfd* first = inputGone_ ? &fds[1] : &fds[0];
  const nfds_t count = inputGone_ ? 1 : 2;
  const int n = poll(first, count, timeoutMs);
  if (n == 0) return false;
  if (n < 0) return true;  // a signal: look again
  if (fds[1].revents & POLLIN) {
    WakePipe::Drain();
    woken = true;
  }
  // A terminal that hung up polls as readable too, and every read of it fails: hung up is
  // gone unless bytes are really waiting.
  int waiting = 0;
  if (!inputGone_ && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) &&
      (!(fds[0].revents & POLLIN) || ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting == 0)) {
    inputGone_ = true;
    // No key can come any more: the program ends as for SIGHUP, even where that was ignored.
    RequestEnd(SIGHUP);
  }
  input = !inputGone_ && (fds[0].revents & POLLIN);
  return true;
}

bool NcursesTerminal::NextEvent(InputEvent& event, int timeoutMs) {
  if (restored_) return false;
  if (!pendingEvents_.empty()) {
    event = pendingEvents_.front();
    pendingEvents_.pop_front();
    return true;
  }
  const int64_t startUs = MonotonicUs();
  if (timeoutMs == 0) {
    // The link's wait loops ask millions of times a second; the terminal is asked once a
    // millisecond, which no typist can tell apart.
    if (lookahead_.empty() && startUs - lastLookUs_ < 1000) return false;
    lastLookUs_ = startUs;
  }
  for (bool looked = false;; looked = true) {
    // ncurses may hold bytes it has read already, so it is asked before the kernel is.
    RawInput raw;
    if (ReadRaw(raw, 0)) {
      if (Translate(raw, event)) return true;
      continue;
    }
    int wait = -1;
    if (timeoutMs >= 0) {
      const int64_t leftMs = timeoutMs - (MonotonicUs() - startUs) / 1000;
      if (leftMs <= 0 && looked) return false;
      wait = leftMs > 0 ? static_cast<int>(leftMs) : 0;
    }
    bool woken = false, input = false;
    const bool readable = WaitReadable(wait, woken, input);
    // A wake is a resize, Wake, or a signal asking the program to end.
    if (woken) return TakeResize(event);
    if (!readable) return false;
    // The kernel has bytes: ncurses can read them without looking first.
    if (input && ReadRaw(raw, -1) && Translate(raw, event)) return true;
  }
}

void NcursesTerminal::Wake() { WakePipe::Notify(); }

bool NcursesTerminal::Translate(const RawInput& input, InputEvent& event) {
  if (input.isKeyCode) return TranslateKeyCode(input.value, event);
  const int ch = input.value;
  switch (ch) {
    case 0x1B: {
      KeyEvent key;
      bool paste = false;
      if (!TranslateEscape(key, paste)) return false;
      if (paste) event = ReadPaste();
      else event = key;
      return true;
    }
    case 0x0D: event = KeyEvent::Of(Key::Enter); return true;
    case 0x09: event = KeyEvent::Of(Key::Tab); return true;
    case 0x7F: event = KeyEvent::Of(Key::Backspace); return true;
    // Where the terminal's Backspace sends 0x08, ncurses reports it as KEY_BACKSPACE; a bare
    // 0x08 is then what the terminal sends for Ctrl+Backspace (and Ctrl+H).
    case 0x08: event = KeyEvent::Of(Key::Backspace, kCtrl); return true;
    case 0x00: return false;  // Ctrl+Space: DOS has no single byte for it
    default: break;
  }
  if (ch >= 0x01 && ch <= 0x1A) {
    event = KeyEvent::Char(static_cast<uint8_t>('a' + ch - 1), kCtrl);
    return true;
  }
  if (ch < 0x20) {
    event = KeyEvent::Char(static_cast<uint8_t>(ch));
    return true;
  }
  // A typed character the PC's code page does not have is never mistyped: it arrives as a key
  // without a character (Key::None), which has no DOS bytes and which the editor refuses with a
  // beep.
  const std::optional<uint8_t> byte = UnicodeToCp437(static_cast<char32_t>(ch));
  if (!byte) {
    event = KeyEvent::Of(Key::None);
    return true;
  }
  event = KeyEvent::Char(*byte);
  return true;
}

// ncurses hands back ESC alone when the bytes after it are no sequence it knows: Alt+letter, and
// sequences of terminals whose description lacks them. Those are decoded here from the bytes
// that have already arrived.
bool NcursesTerminal::TranslateEscape(KeyEvent& event, bool& paste) {
  std::vector<uint8_t> bytes{0x1B};
  std::deque<RawInput> giveBack;
  DecodedKey decoded;
  for (;;) {
    decoded = DecodeKeySequence(bytes);
    if (decoded.status != DecodedKey::kNeedMore) break;
    RawInput next;
    if (!ReadRaw(next, 0)) {
      decoded = ResolveIncomplete(bytes);
      break;
    }
    if (next.isKeyCode || next.value >= 0x80 || next.value < 0) {
      giveBack.push_back(next);
      decoded = ResolveIncomplete(bytes);
      break;
    }
    bytes.push_back(static_cast<uint8_t>(next.value));
  }
  for (size_t i = bytes.size(); i-- > decoded.length;) giveBack.push_front({false, bytes[i]});
  for (auto it = giveBack.rbegin(); it != giveBack.rend(); ++it) lookahead_.push_front(*it);
  if (decoded.status == DecodedKey::kPasteStart) {
    paste = true;
    return true;
  }
  if (decoded.status != DecodedKey::kKey) return false;  // a sequence that is no key: dropped
  event = decoded.event;
  return true;
}

// The characters up to the end of the paste, as they came: nothing in them is a key. A sequence
// that ncurses took for a key on the way is no text and is left out.
PasteEvent NcursesTerminal::ReadPaste() {
  const std::u32string end(kPasteEndSequence.begin(), kPasteEndSequence.end());
  std::u32string characters;
  RawInput input;
  while (ReadRaw(input, kPasteQuietMs)) {
    if (input.isKeyCode) continue;
    characters += static_cast<char32_t>(input.value);
    if (characters.size() >= end.size() &&
        characters.compare(characters.size() - end.size(), end.size(), end) == 0) {
      characters.resize(characters.size() - end.size());
      break;
    }
  }
  return PasteEvent{PastedText(characters)};
}

bool NcursesTerminal::TranslateKeyCode(int code, InputEvent& event) {
  if (code == KEY_RESIZE) return TakeResize(event);
  if (code == KEY_MOUSE) return TranslateMouse(event);
  if (code >= KEY_F(1) && code <= KEY_F(63)) {
    const int n = code - KEY_F0;
    if (linuxConsole_ && n >= 11 && n <= 20) {  // the Linux console's Shift+F1..F10
      event = KeyEvent::Of(static_cast<Key>(static_cast<int>(Key::F1) + n - 11), kShift);
      return true;
    }
    // xterm numbers F13..F24 as Shift, F25..F36 Ctrl, F37..F48 Ctrl+Shift, F49..F60 Alt.
    constexpr uint8_t kGroups[6] = {kNoModifier, kShift, kCtrl,
                                    kCtrl | kShift, kAlt, kAlt | kShift};
    event = KeyEvent::Of(static_cast<Key>(static_cast<int>(Key::F1) + (n - 1) % 12),
                         kGroups[(n - 1) / 12]);
    return true;
  }
  struct Mapping { int code; Key key; uint8_t mods; };
  static constexpr Mapping kKeys[] = {
      {KEY_UP, Key::Up, kNoModifier},        {KEY_DOWN, Key::Down, kNoModifier},
      {KEY_LEFT, Key::Left, kNoModifier},    {KEY_RIGHT, Key::Right, kNoModifier},
      {KEY_HOME, Key::Home, kNoModifier},    {KEY_END, Key::End, kNoModifier},
      {KEY_PPAGE, Key::PgUp, kNoModifier},   {KEY_NPAGE, Key::PgDn, kNoModifier},
      {KEY_IC, Key::Ins, kNoModifier},       {KEY_DC, Key::Del, kNoModifier},
      {KEY_SR, Key::Up, kShift},             {KEY_SF, Key::Down, kShift},
      {KEY_SLEFT, Key::Left, kShift},        {KEY_SRIGHT, Key::Right, kShift},
      {KEY_SHOME, Key::Home, kShift},        {KEY_SEND, Key::End, kShift},
      {KEY_SPREVIOUS, Key::PgUp, kShift},    {KEY_SNEXT, Key::PgDn, kShift},
      {KEY_SIC, Key::Ins, kShift},           {KEY_SDC, Key::Del, kShift},
      {KEY_BTAB, Key::Tab, kShift},          {KEY_ENTER, Key::Enter, kNoModifier},
      {KEY_BACKSPACE, Key::Backspace, kNoModifier},
      // The keypad of terminals that report it apart (vt100 style), and vt220's names.
      {KEY_A1, Key::Home, kNoModifier},      {KEY_A3, Key::PgUp, kNoModifier},
      {KEY_C1, Key::End, kNoModifier},       {KEY_C3, Key::PgDn, kNoModifier},
      {KEY_FIND, Key::Home, kNoModifier},    {KEY_SELECT, Key::End, kNoModifier},
      {KEY_LL, Key::End, kNoModifier},
  };
  for (const Mapping& m : kKeys) {
    if (m.code == code) {
      event = KeyEvent::Of(m.key, m.mods);
      return true;
    }
  }
  const auto it = extraKeys_.find(code);
  if (it == extraKeys_.end()) return false;  // a key the PC keyboard has no equivalent for
  event = it->second;
  return true;
}

bool NcursesTerminal::TranslateMouse(InputEvent& event) {
  MEVENT me;
  if (getmouse(&me) != OK) return false;
  struct Button { mmask_t pressed, released, clicked, doubleClicked, tripleClicked; uint8_t bit; };
  constexpr Button kButtons[] = {
      {BUTTON1_PRESSED, BUTTON1_RELEASED, BUTTON1_CLICKED, BUTTON1_DOUBLE_CLICKED,
       BUTTON1_TRIPLE_CLICKED, 1},  // left
      {BUTTON3_PRESSED, BUTTON3_RELEASED, BUTTON3_CLICKED, BUTTON3_DOUBLE_CLICKED,
       BUTTON3_TRIPLE_CLICKED, 2},  // right
      {BUTTON2_PRESSED, BUTTON2_RELEASED, BUTTON2_CLICKED, BUTTON2_DOUBLE_CLICKED,
       BUTTON2_TRIPLE_CLICKED, 4},  // middle
  };
  MouseReport report;
  report.x = me.x;
  report.y = me.y;
  int clicks = 0;  // presses and releases that ncurses joined: fed as that many of each
  for (const Button& b : kButtons) {
    if (me.bstate & b.pressed) report.pressed |= b.bit;
    if (me.bstate & b.released) report.released |= b.bit;
    const int joined = (me.bstate & b.tripleClicked) ? 3 : (me.bstate & b.doubleClicked) ? 2
                       : (me.bstate & b.clicked)     ? 1 : 0;
    if (joined) {
      report.pressed |= b.bit;
      report.released |= b.bit;
      if (joined > clicks) clicks = joined;
    }
  }
  if (me.bstate & BUTTON4_PRESSED) report.wheel = -1;
  if (me.bstate & BUTTON5_PRESSED) report.wheel = 1;
  if (me.bstate & BUTTON_SHIFT) report.modifiers |= kShift;
  if (me.bstate & BUTTON_CTRL) report.modifiers |= kCtrl;
  if (me.bstate & BUTTON_ALT) report.modifiers |= kAlt;
  std::vector<MouseEvent> events = mouse_.Feed(report, NowMs());
  for (int i = 1; i < clicks; ++i) {
    const std::vector<MouseEvent> again = mouse_.Feed(report, NowMs());
    events.insert(events.end(), again.begin(), again.end());
  }
  if (events.empty()) return false;  // the pointer moved with no button held
  event = events.front();
  pendingEvents_.insert(pendingEvents_.end(), events.begin() + 1, events.end());
  return true;
}

// ---- Sound and time ----

void NcursesTerminal::Bell() {
  if (!restored_) beep();
}

void NcursesTerminal::Sleep(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int64_t NcursesTerminal::NowMs() { return MonotonicUs() / 1000; }

}  // namespace calcport::terminal
