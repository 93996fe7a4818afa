// A self-pipe that wakes a terminal's wait from a signal handler or another thread.
#pragma once

namespace calcport::terminal {

// One pipe for the whole process (signal handlers reach only static storage). Open() makes it
// and is idempotent; the other calls do nothing until it is open. Both ends are non-blocking, so
// a full pipe (a wake already pending) never blocks the writer.
class WakePipe {
 public:
  static void Open();
  // Async-signal-safe.
  static void Notify();
  // The end to poll for reading; -1 before Open().
  static int ReadFd();
  // Takes every pending wake, so that the read end is quiet again.
  static void Drain();
};

}  // namespace calcport::terminal
