// The ncurses terminal on a real pseudo-terminal: what it draws, the keys it reports, and how it
// gives the terminal back.
#include "platform/terminal/ncurses_terminal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>

#include "e2e/pty_harness.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/text_screen.h"

namespace calcport::e2e {
namespace {

using terminal::Key;
using terminal::KeyEvent;
using terminal::NcursesTerminal;
using terminal::TextScreen;

std::string Describe(const terminal::InputEvent& event) {
  if (const auto* m = std::get_if<terminal::MouseEvent>(&event)) {
    static const char* const kActions[] = {"Press", "Release", "Drag", "WheelUp", "WheelDown",
                                           "DoubleClick"};
    // 1-based cells, as the screen rows are numbered here.
    return std::string("Mouse") + kActions[static_cast<int>(m->action)] + "(" +
           std::to_string(m->x + 1) + "," + std::to_string(m->y + 1) + "," +
           std::to_string(m->buttons) + ")";
  }
  if (const auto* r = std::get_if<terminal::ResizeEvent>(&event))
    return "Resize(" + std::to_string(r->columns) + "x" + std::to_string(r->rows) + ")";
  if (const auto* p = std::get_if<terminal::PasteEvent>(&event)) {
    // A line break as "|", a byte outside printable ASCII as <hex>.
    std::string s = "Paste(";
    for (size_t i = 0; i < p->text.size(); ++i) {
      const auto b = static_cast<unsigned char>(p->text[i]);
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", b);
      if (p->text.compare(i, 2, "\r\n") == 0) s += '|', ++i;
      else s += b >= 0x20 && b < 0x7F ? std::string(1, char(b)) : std::string(hex);
    }
    return s + ")";
  }
  const KeyEvent& e = std::get<KeyEvent>(event);
  static const char* const kNames[] = {
      "None", "Char", "Enter", "Esc", "Backspace", "Tab", "Up", "Down", "Left", "Right",
      "Home", "End", "PgUp", "PgDn", "Ins", "Del", "F1", "F2", "F3", "F4", "F5", "F6",
      "F7", "F8", "F9", "F10", "F11", "F12"};
  std::string s = kNames[static_cast<int>(e.key)];
  if (e.key == Key::Char) s += "(" + std::to_string(e.ch) + ")";
  if (e.modifiers & terminal::kShift) s += "+Shift";
  if (e.modifiers & terminal::kCtrl) s += "+Ctrl";
  if (e.modifiers & terminal::kAlt) s += "+Alt";
  return s;
}

// The child: shows every key event it gets on row 2, numbered, until F10 (or Alt+Q when F10 is
// the key under test) ends it.
int EchoKeys() {
  NcursesTerminal terminal;
  TextScreen screen;
  screen.Write("ready");
  terminal.Present(screen);
  screen.MarkPresented();
  int count = 0;
  for (;;) {
    terminal::InputEvent event;
    if (!terminal.NextEvent(event, -1)) continue;
    ++count;
    screen.SetWindow(1, 2, 80, 2);
    screen.Clear();
    screen.Write("#" + std::to_string(count) + " " + Describe(event) + ".");
    terminal.Present(screen);
    screen.MarkPresented();
    if (event == terminal::InputEvent(KeyEvent::Char('q', terminal::kAlt))) return 0;
  }
}

struct KeyCase {
  std::string bytes;
  const char* expected;
};

void ExpectKeys(const PtyOptions& options, const std::vector<KeyCase>& cases) {
  PtySession session(EchoKeys, 80, 25, options);
  ASSERT_TRUE(session.WaitForText("ready")) << session.ScreenText();
  int count = 0;
  for (const KeyCase& c : cases) {
    session.Send(c.bytes);
    const std::string expected = "#" + std::to_string(++count) + " " + c.expected + ".";
    EXPECT_TRUE(session.WaitForText(expected, 3000))
        << options.term << ": bytes for " << c.expected << " gave: " << session.ScreenRow(2);
    if (session.ScreenRow(2) != expected) break;
  }
  session.Send(keys::Alt('q'));
  EXPECT_EQ(session.WaitExit(), 0);
}

TEST(NcursesTerminalKeys, XtermKeysArriveWithTheirModifiers) {
  ExpectKeys({}, {
      {std::string(keys::F1), "F1"},
      {std::string(keys::F10), "F10"},
      {keys::FunctionKey(6, keys::kShift), "F6+Shift"},
      {keys::FunctionKey(5, keys::kCtrl), "F5+Ctrl"},
      {keys::FunctionKey(3, keys::kAlt), "F3+Alt"},
      {std::string(keys::Up), "Up"},
      {keys::Modified(keys::Up, keys::kShift), "Up+Shift"},
      {keys::Modified(keys::Left, keys::kShift), "Left+Shift"},
      {keys::Modified(keys::End, keys::kShift), "End+Shift"},
      {std::string(keys::Home), "Home"},
      {std::string(keys::PgDn), "PgDn"},
      {std::string(keys::Del), "Del"},
      {keys::Modified(keys::Del, keys::kShift), "Del+Shift"},
      {keys::Modified(keys::Ins, keys::kShift), "Ins+Shift"},
      {keys::Modified(keys::Del, keys::kCtrl), "Del+Ctrl"},
      {keys::Modified(keys::Ins, keys::kCtrl), "Ins+Ctrl"},
      {keys::Modified(keys::Right, keys::kCtrl), "Right+Ctrl"},
      {keys::Alt('x'), "Char(120)+Alt"},
      {std::string(keys::Esc), "Esc"},
      {std::string(keys::Enter), "Enter"},
      {std::string(keys::Backspace), "Backspace"},
      {"\x08", "Backspace+Ctrl"},  // what xterm sends for Ctrl+Backspace
      {std::string(keys::Tab), "Tab"},
      {"\x03", "Char(99)+Ctrl"},
      {"s", "Char(115)"},
      {"\xc3\xa9", "Char(130)"},         // é is 0x82 in CP437
      {"\xe2\x82\xac", "None"},  // the euro sign has no CP437 byte: a key without a character
      {"\x1b[<0;10;5M", "MousePress(10,5,1)"},  // left button pressed at column 10, row 5
      {"\x1b[<0;12;6m", "MouseRelease(12,6,0)"},  // and released
  });
}

// A quick click can reach the terminal in one read, press and release together; ncurses joins
// them, and they must still arrive as a press and a release (a double click as two of each).
TEST(NcursesTerminalKeys, APressAndReleaseInOneReadAreStillAClick) {
  PtySession session(EchoKeys, 80, 25);
  ASSERT_TRUE(session.WaitForText("ready")) << session.ScreenText();
  session.Send("\x1b[<0;10;5M\x1b[<0;10;5m");
  EXPECT_TRUE(session.WaitForText("#2 MouseRelease(10,5,0).", 3000)) << session.ScreenRow(2);
  session.Send("\x1b[<0;20;5M\x1b[<0;20;5m\x1b[<0;20;5M\x1b[<0;20;5m");
  EXPECT_TRUE(session.WaitForText("#6 MouseRelease(20,5,0).", 3000)) << session.ScreenRow(2);
  session.Send(keys::Alt('q'));
  EXPECT_EQ(session.WaitExit(), 0);
}

TEST(NcursesTerminalKeys, MouseReportsBecomePressDragReleaseAndWheel) {
  ExpectKeys({}, {
      {"\x1b[<0;10;5M", "MousePress(10,5,1)"},
      {"\x1b[<32;11;5M", "MouseDrag(11,5,1)"},  // moved with the left button held
      {"\x1b[<32;12;6M", "MouseDrag(12,6,1)"},
      {"\x1b[<0;12;6m", "MouseRelease(12,6,0)"},
      {"\x1b[<64;3;3M", "MouseWheelUp(3,3,0)"},
      {"\x1b[<65;3;3M", "MouseWheelDown(3,3,0)"},
      {"\x1b[<2;9;2M", "MousePress(9,2,2)"},  // the right button
      // (Double clicks depend on the time between presses: the tracker's own test has them.)
  });
}

// What is pasted comes as one text: keys in it are no keys, every line break (CR, LF, CR LF)
// is CR LF, and the end of the paste gives the keys back.
TEST(NcursesTerminalKeys, APasteArrivesAsOneTextWithNothingInItTakenForAKey) {
  ExpectKeys({}, {
      {"\x1b[200~if x\r  y\n\tz\r\n\x1b[A\x03\xc3\xa9\xe2\x82\xac\x1b[201~",
       "Paste(if x|  y|<09>z|<82>?)"},
      {"s", "Char(115)"},
      {"\x1b[200~\x1b[201~", "Paste()"},
      {std::string(keys::F1), "F1"},
  });
}

TEST(NcursesTerminalKeys, AResizeWakesTheWaitAndIsReported) {
  PtySession session(EchoKeys, 80, 25);
  ASSERT_TRUE(session.WaitForText("ready")) << session.ScreenText();
  session.Resize(100, 30);
  EXPECT_TRUE(session.WaitForText("#1 Resize(100x30).", 2000)) << session.ScreenRow(2);
  session.Resize(80, 25);
  EXPECT_TRUE(session.WaitForText("#2 Resize(80x25).", 2000)) << session.ScreenRow(2);
  session.Send(keys::Alt('q'));
  EXPECT_EQ(session.WaitExit(), 0);
}

TEST(NcursesTerminalKeys, UnknownSequencesAreDroppedNotTyped) {
  ExpectKeys({}, {
      {"\x1b[99~" "b", "Char(98)"},
      {"\x1b[1;5Y" "c", "Char(99)"},
  });
}

TEST(NcursesTerminalKeys, ModifiedKeysWorkWhereTheDescriptionLacksThem) {
  PtyOptions vt100;
  vt100.term = "vt100";
  ExpectKeys(vt100, {
      {keys::Modified(keys::Del, keys::kCtrl), "Del+Ctrl"},
      {keys::Modified(keys::Up, keys::kCtrl), "Up+Ctrl"},
      {std::string(keys::F5), "F5"},
      {keys::FunctionKey(6, keys::kShift), "F6+Shift"},
      {std::string(keys::Del), "Del"},
      {std::string(keys::Esc), "Esc"},
      {"\x08", "Backspace"},  // vt100's own Backspace
  });
}

TEST(NcursesTerminalKeys, TheLinuxConsolesShiftedFunctionKeysAreShiftFn) {
  PtyOptions linux;
  linux.term = "linux";
  ExpectKeys(linux, {
      {"\x1b[[A", "F1"},
      {"\x1b[29~", "F6+Shift"},  // kf16: Shift+F6 on the console
      {"\x1b[25~", "F3+Shift"},
  });
}

// The child: a screen with a frame in colours and the cursor at (10,5); keys change it.
int DrawAndObey() {
  NcursesTerminal terminal;
  TextScreen screen;
  screen.SetForeground(14);
  screen.SetBackground(1);
  screen.MoveTo(3, 3);
  screen.Write(std::string("\xC9\xCD\xCB\xCD\xBB"));  // ╔═╦═╗
  screen.SetForeground(15);
  screen.SetBackground(0);
  screen.MoveTo(1, 1);
  screen.Write("hello");
  screen.Put(80, 25, {'Z', 0x0F});  // written with Write it would scroll the screen, as on the PC
  screen.MoveTo(10, 5);
  terminal.Present(screen);
  screen.MarkPresented();
  for (;;) {
    terminal::InputEvent input;
    if (!terminal.NextEvent(input, -1)) continue;
    const auto* key = std::get_if<KeyEvent>(&input);
    if (key == nullptr || key->key != Key::Char) continue;
    KeyEvent event = *key;
    switch (event.ch) {
      case 'c':
        screen.Put(2, 1, {'A', 0x0F});
        break;
      case 'h':
        screen.SetCursorVisible(false);
        break;
      case 'b':
        terminal.Bell();
        break;
      case 'i': {  // how much processor time waiting for a key costs
        terminal.NextEvent(input, 300);
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        const long before = usage.ru_utime.tv_usec / 1000 + usage.ru_utime.tv_sec * 1000;
        terminal.NextEvent(input, 300);
        getrusage(RUSAGE_SELF, &usage);
        const long after = usage.ru_utime.tv_usec / 1000 + usage.ru_utime.tv_sec * 1000;
        screen.MoveTo(1, 10);
        screen.Write("idle cpu ms " + std::to_string(after - before) + " speaker " +
                     (terminal.HasSpeaker() ? "yes" : "no"));
        break;
      }
      case 'w': {  // another thread wakes the wait, and the input descriptor shows it
        std::thread waker([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          terminal.Wake();
        });
        pollfd fd{terminal.InputFd(), POLLIN, 0};
        const bool readable = poll(&fd, 1, 3000) == 1;
        const bool ended = !terminal.NextEvent(input, -1);
        waker.join();
        screen.MoveTo(1, 11);
        screen.Write(std::string("woken: fd ") + (readable ? "readable" : "quiet") +
                     ", wait " + (ended ? "ended" : "went on"));
        break;
      }
      case 'r':
        terminal.Restore();
        terminal.Restore();
        std::printf("back in the shell\n");
        return 0;
      case 's':
        raise(SIGSEGV);
        break;
      case 't':
        std::terminate();
    }
    terminal.Present(screen);
    screen.MarkPresented();
  }
}

// The whole picture has arrived: the cursor is placed last.
bool Drawn(const VirtualScreen& s) {
  return s.Row(1) == "hello" && s.Cell(80, 25).ch == U'Z' && s.CursorColumn() == 10 &&
         s.CursorRow() == 5;
}

struct NcursesTerminalScreen : ::testing::Test {
  PtySession session{DrawAndObey};
  void SetUp() override { ASSERT_TRUE(session.WaitFor(Drawn)) << session.ScreenText(); }
  void ExpectRestored(const char* how) {
    const VirtualScreen& screen = session.Screen();
    EXPECT_FALSE(screen.OnAlternateScreen()) << how;
    EXPECT_TRUE(screen.CursorVisible()) << how;
    EXPECT_TRUE(session.TerminalInShellMode()) << how;
    const std::string& raw = session.RawOutput();
    EXPECT_EQ(raw.find("\x1b[?1049h"), raw.rfind("\x1b[?1049h")) << how;  // entered once
    EXPECT_GT(raw.rfind("\x1b[?1049l"), raw.rfind("\x1b[?1049h")) << how;  // and left
    // The shell gets pasted text plain again.
    ASSERT_NE(raw.find("\x1b[?2004h"), std::string::npos) << how;
    EXPECT_GT(raw.rfind("\x1b[?2004l"), raw.rfind("\x1b[?2004h")) << how;
  }
};

TEST_F(NcursesTerminalScreen, DrawsCp437GlyphsInDosColoursAndPlacesTheCursor) {
  const VirtualScreen& screen = session.Screen();
  EXPECT_EQ(screen.Row(3), "  \u2554\u2550\u2566\u2550\u2557");
  // DOS yellow (14) on blue (1) is curses bright yellow (11) on blue (4).
  EXPECT_EQ(screen.Cell(3, 3).fg, 11);
  EXPECT_EQ(screen.Cell(3, 3).bg, 4);
  EXPECT_EQ(screen.Cell(1, 1).fg, 15);
  EXPECT_EQ(screen.Cell(1, 1).bg, 0);
  EXPECT_EQ(screen.Cell(80, 25).ch, U'Z');
  EXPECT_EQ(screen.CursorColumn(), 10);
  EXPECT_EQ(screen.CursorRow(), 5);
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_TRUE(screen.OnAlternateScreen());
}

TEST_F(NcursesTerminalScreen, RedrawsOnlyWhatChanged) {
  session.WaitForQuiet();
  const size_t before = session.RawOutput().size();
  session.Send("c");
  ASSERT_TRUE(session.WaitForText("hAllo"));
  session.WaitForQuiet();
  // One cell and the cursor, against some 2 KB for the whole screen.
  EXPECT_LT(session.RawOutput().size() - before, 80u) << session.RawOutput().substr(before);
}

TEST_F(NcursesTerminalScreen, HidesTheCursorWhenTheModelDoes) {
  session.Send("h");
  EXPECT_TRUE(session.WaitFor([](const VirtualScreen& s) { return !s.CursorVisible(); }));
}

TEST_F(NcursesTerminalScreen, RingsTheBellWithoutASpeakerAndSleepsWhileIdle) {
  session.Send("b");
  EXPECT_TRUE(session.WaitFor([](const VirtualScreen& s) { return s.Bells() == 1; }));
  session.Send("i");
  ASSERT_TRUE(session.WaitForText("idle cpu ms", 5000));
  const std::string line = session.ScreenRow(10);
  EXPECT_LT(std::stoi(line.substr(12)), 50) << line;
  EXPECT_NE(line.find("speaker no"), std::string::npos) << line;
}

TEST_F(NcursesTerminalScreen, WakeEndsAWaitAndMakesTheInputDescriptorReadable) {
  session.Send("w");
  EXPECT_TRUE(session.WaitForText("woken: fd readable, wait ended", 5000)) << session.ScreenText();
}

TEST_F(NcursesTerminalScreen, RestoreGivesTheTerminalBackOnce) {
  session.Send("r");
  EXPECT_EQ(session.WaitExit(), 0);
  ExpectRestored("Restore");
  const std::string& raw = session.RawOutput();
  EXPECT_EQ(raw.substr(raw.size() - 19), "back in the shell\r\n");
  EXPECT_LT(raw.rfind("\x1b[?1049l"), raw.find("back in the shell"));
  EXPECT_EQ(session.ScreenRow(1), "back in the shell");
}

TEST_F(NcursesTerminalScreen, FatalSignalsRestoreTheTerminalAndStillEndTheProgram) {
  session.Signal(SIGTERM);
  EXPECT_EQ(session.WaitExit(), 128 + SIGTERM);
  ExpectRestored("SIGTERM");
}

TEST_F(NcursesTerminalScreen, ACrashRestoresTheTerminal) {
  session.Send("s");
  EXPECT_EQ(session.WaitExit(), 128 + SIGSEGV);
  ExpectRestored("SIGSEGV");
}

TEST_F(NcursesTerminalScreen, TerminateRestoresTheTerminal) {
  session.Send("t");
  EXPECT_EQ(session.WaitExit(), 128 + SIGABRT);
  ExpectRestored("std::terminate");
}

TEST_F(NcursesTerminalScreen, HupAndIntAlsoRestore) {
  session.Signal(SIGINT);
  EXPECT_EQ(session.WaitExit(), 128 + SIGINT);
  ExpectRestored("SIGINT");
}

// The child: a grid of the terminal's whole size with its corners marked (the mark of the last
// row one cell in from the corner, which itself is filled), following resizes.
int FillTheTerminal() {
  NcursesTerminal terminal;
  terminal::ScreenSize size = terminal.Size();
  terminal::CellGrid grid(size.columns, size.rows);
  for (;;) {
    grid.Resize(size.columns, size.rows);
    grid.Fill({'.', 0x07});
    grid.Put(0, 0, {'<', 0x07});
    grid.Put(size.columns - 2, size.rows - 1, {'>', 0x07});
    terminal.Present(grid, {0, 0, false});
    grid.ClearChanged();
    terminal::InputEvent event;
    if (!terminal.NextEvent(event, -1)) continue;
    if (const auto* resized = std::get_if<terminal::ResizeEvent>(&event))
      size = {resized->columns, resized->rows};
    else
      return 0;
  }
}

TEST(NcursesTerminalSize, AGridOfTheTerminalsSizeFillsItAndFollowsAResize) {
  PtySession session(FillTheTerminal, 120, 40);
  const auto corners = [](int columns, int rows) {
    return [=](const VirtualScreen& s) {
      return s.Cell(1, 1).ch == U'<' && s.Cell(columns - 1, rows).ch == U'>' &&
             s.Cell(columns, rows).ch == U'.' && s.Cell(columns, 1).ch == U'.';
    };
  };
  ASSERT_TRUE(session.WaitFor(corners(120, 40))) << session.ScreenText();
  session.Resize(90, 30);
  ASSERT_TRUE(session.WaitFor(corners(90, 30))) << session.ScreenText();
  session.Send("q");
  EXPECT_EQ(session.WaitExit(), 0);
}

TEST(NcursesTerminalColours, BrightColoursBecomeBoldOnEightColourTerminals) {
  PtyOptions linux;
  linux.term = "linux";
  PtySession session(DrawAndObey, 80, 25, linux);
  ASSERT_TRUE(session.WaitFor(Drawn)) << session.ScreenText();
  const ScreenCell& frame = session.Screen().Cell(3, 3);  // yellow (14) on blue (1)
  EXPECT_EQ(frame.fg, 3);
  EXPECT_TRUE(frame.bold);
  EXPECT_EQ(frame.bg, 4);
  EXPECT_EQ(frame.ch, U'\u2554');
}

TEST(NcursesTerminalColours, WithoutUtf8TheFramesAreDrawnInAscii) {
  PtyOptions latin;
  latin.environment = {{"LC_ALL", "C"}, {"LANG", "C"}};
  PtySession session(DrawAndObey, 80, 25, latin);
  ASSERT_TRUE(session.WaitForText("hello")) << session.ScreenText();
  EXPECT_TRUE(session.WaitFor([](const VirtualScreen& s) { return s.Row(3) == "  +=+=+"; }))
      << session.ScreenText();
}

TEST(NcursesTerminalSize, ASmallTerminalGetsAMessageUntilItIsLargeEnough) {
  PtySession session(DrawAndObey, 70, 20);
  ASSERT_TRUE(session.WaitForText("Calcport needs a terminal of at least 80x24; this one is 70x20."))
      << session.ScreenText();
  EXPECT_FALSE(session.Screen().Contains("hello"));
  session.Resize(100, 30);
  ASSERT_TRUE(session.WaitFor(Drawn)) << session.ScreenText();
  EXPECT_EQ(session.Screen().Row(3), "  \u2554\u2550\u2566\u2550\u2557");
  EXPECT_FALSE(session.Screen().Contains("needs a terminal"));
  session.Resize(40, 10);
  // Too narrow for the message on one line: it is wrapped at spaces.
  ASSERT_TRUE(session.WaitForText("this one is 40x10.")) << session.ScreenText();
  EXPECT_TRUE(session.Screen().Contains("Calcport needs a terminal of at least"));
  session.Resize(80, 25);
  ASSERT_TRUE(session.WaitFor(Drawn)) << session.ScreenText();
}

}  // namespace
}  // namespace calcport::e2e
