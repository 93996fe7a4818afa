// Gives the terminal back to the shell on every way out of the program: normal exit, exit(),
// an uncaught exception and the fatal signals.
#pragma once

#include <string_view>

namespace calcport::terminal {

// While a guard is armed, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL and
// SIGABRT, std::terminate and exit() first restore the terminal: they silence the speaker, write
// the restore sequence and put back the terminal settings saved when the guard was armed. A
// signal then takes its default action, so the program ends as it would have without the guard.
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

}  // namespace calcport::terminal
