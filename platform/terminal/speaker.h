// The PC speaker of a Linux virtual console.
#pragma once

#include "platform/os/posix.h"

namespace calcport::terminal {

// Drives the speaker through the console's KIOCSOUND ioctl. Only a Linux virtual console has one:
// on any other terminal (a pseudo-terminal, a serial line) Available() is false and tones are
// ignored.
class Speaker {
 public:
  // `fd` is the terminal the program runs on; the Speaker keeps a descriptor of its own for it
  // (a duplicate), so that it never closes the terminal's.
  explicit Speaker(int fd);
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  bool Available() const { return fd_.IsOpen(); }
  int Fd() const { return fd_.Get(); }
  // A square wave of `hz`; 0 (or anything out of the speaker's range) silences it.
  void Tone(int hz);

  // Silences the speaker on `fd` with a single ioctl; safe in a signal handler.
  static void SilenceFd(int fd);

 private:
  os::UniqueFd fd_;
};

}  // namespace calcport::terminal
