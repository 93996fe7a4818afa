// The real terminal: the system calls that one typed key and the redraw after it cost, counted
// by tracing a child that runs the ncurses terminal on a pseudo-terminal.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/terminal/ncurses_terminal.h"
#include "platform/terminal/text_screen.h"

namespace {

using namespace calcport::terminal;

constexpr int kKeys = 50;

// The child: each key is read and answered by one more character on the screen. It marks the
// start of each key with a getppid call; the tracer sends the key once the child sleeps in a
// wait without a time limit, as a typist's key comes to a program that is idle.
[[noreturn]] void TypedKeys(int slave) {
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  if (slave > STDERR_FILENO) close(slave);
  setenv("TERM", "xterm-256color", 1);
  ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
  raise(SIGSTOP);
  {
    NcursesTerminal terminal;
    TextScreen screen;
    screen.Write("ready ");
    terminal.Present(screen);
    screen.MarkPresented();
    for (int i = 0; i <= kKeys; ++i) {
      syscall(SYS_getppid);
      if (i == kKeys) break;
      InputEvent event;
      while (!terminal.NextEvent(event, -1)) {}
      screen.Write("x");
      terminal.Present(screen);
      screen.MarkPresented();
    }
  }
  _exit(0);
}

struct PerKey {
  double writes = -1, polls = -1;
};

PerKey TraceTypedKeys() {
  PerKey result;
#if defined(__x86_64__)
  int master = -1, slave = -1;
  winsize size{25, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return result;
  const pid_t child = fork();
  if (child == 0) {
    close(master);
    TypedKeys(slave);
  }
  close(slave);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  auto drain = [&] {
    char buffer[4096];
    while (read(master, buffer, sizeof buffer) > 0) {}
  };
  int status = 0;
  waitpid(child, &status, 0);  // stopped by its SIGSTOP
  ptrace(PTRACE_SETOPTIONS, child, nullptr,
         reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  long writes = 0, polls = 0;
  int markers = 0, signal = 0;
  bool entering = true, sent = false;
  for (;;) {
    ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(long(signal)));
    signal = 0;
    if (waitpid(child, &status, 0) < 0 || WIFEXITED(status) || WIFSIGNALED(status)) break;
    drain();
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      signal = WSTOPSIG(status);  // a signal for the child: passed on
      continue;
    }
    user_regs_struct regs{};
    ptrace(PTRACE_GETREGS, child, nullptr, &regs);
    if (entering) {
      const auto call = static_cast<long>(regs.orig_rax);
      if (call == SYS_getppid) {
        ++markers;
        sent = false;
      } else if (markers >= 1 && markers <= kKeys) {
        if (call == SYS_poll && static_cast<int>(regs.rdx) < 0 && !sent) {
          (void)!write(master, "k", 1);
          sent = true;
        }
        if (call == SYS_write && regs.rdi == STDOUT_FILENO) ++writes;
        if (call == SYS_poll || call == SYS_ppoll || call == SYS_select ||
            call == SYS_pselect6 || call == SYS_epoll_wait || call == SYS_epoll_pwait)
          ++polls;
      }
    }
    entering = !entering;
  }
  drain();
  close(master);
  if (markers > kKeys) result = {double(writes) / kKeys, double(polls) / kKeys};
#endif
  return result;
}

void BM_TerminalSystemCallsPerTypedKey(benchmark::State& state) {
  PerKey perKey;
  for (auto _ : state) perKey = TraceTypedKeys();
  state.counters["writes"] = perKey.writes;
  state.counters["polls"] = perKey.polls;
  state.SetLabel(perKey.writes < 0 ? "could not trace (ptrace refused?)"
                                   : "per key and its redraw (was 2 writes and 5 polls)");
}
BENCHMARK(BM_TerminalSystemCallsPerTypedKey)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
