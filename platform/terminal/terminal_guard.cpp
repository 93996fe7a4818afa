// The terminal guard: saved settings and restore bytes in static storage, and the handlers that
// use them.
#include "platform/terminal/terminal_guard.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "platform/terminal/speaker.h"
#include "platform/terminal/wake_pipe.h"

namespace calcport::terminal {
namespace {

// SIGHUP and SIGTERM first: the end signals, which can be deferred.
constexpr int kSignals[] = {SIGHUP,  SIGTERM,   SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,
                            SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS,  SIGSEGV,
                            SIGBUS,  SIGFPE,    SIGILL,  SIGABRT};
constexpr size_t kEndSignalCount = 2;
constexpr size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr size_t kMaxSequence = 1024;

// Everything below is read by signal handlers, hence static. `g_pending` is true while the
// terminal is in full-screen mode and has not been restored; it is the only flag a handler
// changes.
std::atomic<bool> g_pending{false};
std::atomic<bool> g_installed{false};
int g_fd = -1;
bool g_haveSettings = false;
struct termios g_settings;
char g_sequence[kMaxSequence];
std::atomic<size_t> g_sequenceLength{0};
std::atomic<int> g_speakerFd{-1};
struct sigaction g_previous[kSignalCount];
std::terminate_handler g_previousTerminate = nullptr;
std::atomic<bool> g_deferEnd{false};
std::atomic<int> g_endRequest{0};
// Whether an end signal has come while ends were deferred: the second one ends the program at
// once. A request that is not a signal (the terminal seen hung up) does not count, so that the
// SIGHUP which follows a hang-up lets the program finish what it does on the way out.
std::atomic<bool> g_endSignalled{false};

void WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone (SIGHUP): nothing more to do
    data += n;
    length -= static_cast<size_t>(n);
  }
}

// The default action, at once: the signal is unblocked (it is blocked while its handler runs).
void DieBy(int sig) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void OnFatalSignal(int sig) {
  const int savedErrno = errno;
  TerminalGuard::RestoreNow();
  errno = savedErrno;
  DieBy(sig);
  errno = savedErrno;  // a signal that does not end the program (a stopped one resumed)
}

void OnEndSignal(int sig) {
  if (g_deferEnd && !g_endSignalled.exchange(true)) {
    int none = 0;
    g_endRequest.compare_exchange_strong(none, sig);
    WakePipe::Notify();
    return;
  }
  OnFatalSignal(sig);
}

void OnTerminate() {
  TerminalGuard::RestoreNow();
  if (g_previousTerminate) g_previousTerminate();
  std::abort();
}

void OnExit() { TerminalGuard::RestoreNow(); }

}  // namespace

TerminalGuard::TerminalGuard(int fd) {
  if (g_installed.exchange(true)) throw std::logic_error("a terminal guard is armed already");
  static const bool exitHookRegistered = std::atexit(OnExit) == 0;
  (void)exitHookRegistered;

  g_fd = fd;
  g_haveSettings = tcgetattr(fd, &g_settings) == 0;
  g_sequenceLength = 0;
  g_speakerFd = -1;
  g_pending = true;
  WakePipe::Open();

  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes are retried by the kernel; the waits wake through the pipe.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kSignalCount; ++i) {
    sigaction(kSignals[i], nullptr, &g_previous[i]);
    // A signal the shell told us to ignore (nohup) stays ignored.
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    action.sa_handler = i < kEndSignalCount ? OnEndSignal : OnFatalSignal;
    sigaction(kSignals[i], &action, nullptr);
  }
  g_previousTerminate = std::set_terminate(OnTerminate);
}

TerminalGuard::~TerminalGuard() {
  Disarm();
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    sigaction(kSignals[i], &g_previous[i], nullptr);
  }
  std::set_terminate(g_previousTerminate);
  g_installed = false;
}

void TerminalGuard::SetRestoreSequence(std::string_view bytes) {
  const size_t length = bytes.size() < kMaxSequence ? bytes.size() : kMaxSequence;
  g_sequenceLength = 0;  // a handler running meanwhile writes nothing rather than half a copy
  std::memcpy(g_sequence, bytes.data(), length);
  g_sequenceLength = length;
}

void TerminalGuard::SetSpeakerFd(int fd) { g_speakerFd = fd; }

void TerminalGuard::RestoreNow() {
  if (!g_pending.exchange(false)) return;
  Speaker::SilenceFd(g_speakerFd);
  if (g_fd < 0) return;
  WriteAll(g_fd, g_sequence, g_sequenceLength);
  if (g_haveSettings) tcsetattr(g_fd, TCSANOW, &g_settings);
}

void TerminalGuard::Disarm() { g_pending = false; }

void DeferEndSignals(bool on) { g_deferEnd = on; }

void RequestEnd(int signal) {
  int none = 0;
  if (g_endRequest.compare_exchange_strong(none, signal)) WakePipe::Notify();
}

int EndRequestSignal() { return g_endRequest.load(); }

void ClearEndRequest() {
  g_endRequest = 0;
  g_endSignalled = false;
}

void EndBySignal(int signal) {
  DieBy(signal);
  std::_Exit(128 + signal);  // a signal whose default action is to go on
}

void IgnoreWriteFaultSignals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace calcport::terminal
