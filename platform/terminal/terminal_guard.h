// Gives the terminal back to the shell on every way out of the program: normal exit, exit(),
// an uncaught exception and the fatal signals.
#pragma once

#include <string_view>

namespace calcport::terminal {

// While a guard is armed, every signal whose default action ends the program (SIGHUP, SIGTERM,
// SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT), std::terminate and exit() first restore the terminal: they silence the
// speaker, write the restore sequence and put back the terminal settings saved when the guard was
// armed. A signal then takes its default action, so the program ends as it would have without the
// guard. SIGHUP and SIGTERM can instead be deferred (DeferEndSignals).
//
// Signal handlers can only reach static storage, so the guard's state is process-wide: at most
// one guard is armed at a time (a second one throws std::logic_error).
class TerminalGuard {
 public:
  // Saves the settings of the terminal on `fd` and arms the guard.
  explicit TerminalGuard(int fd);
  // Disarms without touching the terminal (the owner restores it in the orderly way).
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // The bytes that leave full-screen mode (alternate screen, hidden cursor, keypad and mouse
  // modes, colours); at most 1 KiB is kept.
  void SetRestoreSequence(std::string_view bytes);
  // A console whose speaker must be silenced, or -1.
  void SetSpeakerFd(int fd);

  // Restores the terminal now unless that has been done since the guard was armed.
  // Async-signal-safe.
  static void RestoreNow();
  // The orderly restore has been done: nothing is left to restore on the way out.
  void Disarm();
};

// Thrown by the console's reads and delays once SIGHUP or SIGTERM has asked the program to end,
// so that the work in progress unwinds (files closed as far as written) before the program
// ends with EndBySignal. Not a std::exception: handlers of ordinary faults do not catch it.
struct EndRequest {
  int signal;
};

// While on (and a guard is armed), the first SIGHUP or SIGTERM only records the request and wakes
// the terminal's waits through the WakePipe: the console's pending-key test then reports a key,
// which ends a transfer the way a key press does. A second one ends the program at once.
void DeferEndSignals(bool on);
// Asks the program to end as `signal` would have when it is deferred, whatever the signal's own
// action: for a terminal that hung up without the signal reaching us (ignored, as nohup does).
// An earlier request stays. Async-signal-safe.
void RequestEnd(int signal);
// The signal that asked the program to end, or 0.
int EndRequestSignal();
void ClearEndRequest();
// Ends the program by `signal` with its default action, as if it had never been caught.
[[noreturn]] void EndBySignal(int signal);

// SIGPIPE and SIGXFSZ are ignored from now on: a write to a closed pipe or past the file-size
// limit then fails with its error (EPIPE, EFBIG), which is reported like any other.
void IgnoreWriteFaultSignals();

}  // namespace calcport::terminal
