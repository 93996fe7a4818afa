// Signals that end the program, on a real pseudo-terminal: the terminal is given back first, a
// transfer ends as on a key press, and the program ends with the signal's status.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/pty_harness.h"
#include "platform/terminal/ncurses_terminal.h"
#include "platform/terminal/terminal_guard.h"
#include "platform/terminal/text_screen.h"
#include "support/scratch_directory.h"

namespace calcport::e2e {
namespace {

namespace fs = std::filesystem;

void ExpectRestored(PtySession& session, const std::string& how) {
  const VirtualScreen& screen = session.Screen();
  EXPECT_FALSE(screen.OnAlternateScreen()) << how;
  EXPECT_TRUE(screen.CursorVisible()) << how;
  EXPECT_TRUE(session.TerminalInShellMode()) << how;
  const std::string& raw = session.RawOutput();
  // ncurses switches the mouse on as "ESC [ ? 1006 ; 1000 h".
  const size_t on = raw.rfind("1000h");
  ASSERT_NE(on, std::string::npos) << how;
  const size_t off = raw.rfind("1000l");
  EXPECT_TRUE(off != std::string::npos && off > on) << how << ": mouse left on";
}

// The child: a full screen that waits for keys for ever.
int ShowAndWait() {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT and SIGXCPU would dump core
  terminal::NcursesTerminal terminal;
  terminal::TextScreen screen;
  screen.Write("waiting");
  terminal.Present(screen);
  for (;;) {
    terminal::InputEvent event;
    terminal.NextEvent(event, -1);
  }
}

TEST(EndingSignals, EachRestoresTheTerminalAndEndsWithItsStatus) {
  for (const int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                        SIGPROF, SIGXCPU}) {
    const std::string name = sigabbrev_np(sig);
    PtySession session(ShowAndWait);
    ASSERT_TRUE(session.WaitForText("waiting")) << name << "\n" << session.ScreenText();
    session.Signal(sig);
    EXPECT_EQ(session.WaitExit(), 128 + sig) << name;
    ExpectRestored(session, name);
  }
}

// With the end deferred, a program that does not come to a read goes on after the first end
// signal; the second ends it at once. A hang-up seen on the terminal asks for the end without a
// signal: the SIGHUP that comes with it is still the first end signal, so the program finishes
// its way out (the editor writes its rescue copies then) instead of dying in the middle of it.
TEST(EndingSignals, TheSecondEndSignalEndsAProgramThatDoesNotStop) {
  struct Case {
    int signal;
    bool hangUpSeenFirst;
  };
  for (const Case c : {Case{SIGTERM, false}, Case{SIGHUP, true}}) {
    const std::string name = sigabbrev_np(c.signal);
    PtySession session([c] {
      terminal::NcursesTerminal terminal;
      terminal::DeferEndSignals(true);
      terminal::TextScreen screen;
      screen.Write("busy");
      terminal.Present(screen);
      if (c.hangUpSeenFirst) terminal::RequestEnd(SIGHUP);
      for (;;) pause();
      return 0;
    });
    ASSERT_TRUE(session.WaitForText("busy")) << name << "\n" << session.ScreenText();
    session.Signal(c.signal);
    EXPECT_EQ(session.WaitExit(300), -1) << name;
    session.Signal(c.signal);
    EXPECT_EQ(session.WaitExit(), 128 + c.signal) << name;
    ExpectRestored(session, "the second " + name);
  }
}

TEST(EndingSignals, WritesToAClosedPipeOrPastTheSizeLimitFailWithTheirErrors) {
  testing::ScratchDirectory scratch;
  const fs::path folder = scratch.Path() / "out";
  fs::create_directory(folder);
  const std::string file = (folder / "big").string();
  PtySession session([file] {
    terminal::IgnoreWriteFaultSignals();
    int fds[2];
    if (pipe(fds) != 0) return 10;
    close(fds[0]);
    const bool pipeFailed = write(fds[1], "x", 1) < 0 && errno == EPIPE;
    const rlimit limit{4, 4};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) return 11;
    const bool sizeFailed = std::fwrite("12345678", 1, 8, out) < 8 || std::fflush(out) != 0;
    const bool efbig = errno == EFBIG;
    std::fclose(out);
    return (pipeFailed ? 0 : 1) | (sizeFailed && efbig ? 0 : 2);
  });
  EXPECT_EQ(session.WaitExit(), 0) << "1: the pipe, 2: the size limit";
  EXPECT_EQ(fs::file_size(file), 4u);
}

struct ProgramSignals : ::testing::Test {
  testing::ScratchDirectory scratch;
  fs::path tree = [this] {
    fs::path dir = scratch.Path() / "tree";
    fs::create_directory(dir);
    return dir;
  }();

  PtyOptions Options(const std::string& term = "xterm-256color") {
    PtyOptions options;
    options.workingDirectory = tree.string();
    options.term = term;
    return options;
  }
};

// A receive on a two-wire cable that nobody is at the other end of waits for the calculator;
// SIGHUP (the terminal window closed) or SIGTERM ends that wait, and the program.
TEST_F(ProgramSignals, HupOrTermDuringAReceiveEndTheWaitAndTheProgram) {
  const std::string wire = "wire:" + (scratch.Path() / "cable").string();
  std::vector<std::string> args;
  for (const char* port : {"--com1", "--com2", "--com3", "--com4", "--lpt"}) {
    args.push_back(port);
    args.push_back(wire);
  }
  for (const int sig : {SIGTERM, SIGHUP}) {
    const std::string name = sigabbrev_np(sig);
    PtySession session(CALCPORT_BINARY, args, 80, 25, Options());
    ASSERT_TRUE(session.WaitForText("F10")) << name << "\n" << session.ScreenText();
    session.Send(keys::F2);
    ASSERT_TRUE(session.WaitForText("2 - to Individual file")) << name << "\n" << session.ScreenText();
    session.Send("2");
    session.WaitForQuiet(200);
    session.Signal(sig);
    EXPECT_EQ(session.WaitExit(), 128 + sig) << name << "\n" << session.ScreenText();
    ExpectRestored(session, name);
  }
}

TEST_F(ProgramSignals, ATerminalThatCannotMoveTheCursorIsRefusedWithAMessage) {
  PtySession session(CALCPORT_BINARY, {}, 80, 25, Options("dumb"));
  EXPECT_EQ(session.WaitExit(), 1);
  EXPECT_NE(session.RawOutput().find("calcport: the terminal type 'dumb' cannot move the cursor"),
            std::string::npos)
      << session.RawOutput();
  EXPECT_TRUE(session.TerminalInShellMode());
}

}  // namespace
}  // namespace calcport::e2e
