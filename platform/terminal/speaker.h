// The PC speaker of a Linux virtual console.
#pragma once

namespace calcport::terminal {

// Drives the speaker through the console's KIOCSOUND ioctl. Only a Linux virtual console has one:
// on any other terminal (a pseudo-terminal, a serial line) Available() is false and tones are
// ignored.
class Speaker {
 public:
  // `fd` is the terminal the program runs on; the Speaker does not own it.
  explicit Speaker(int fd);
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  bool Available() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // A square wave of `hz`; 0 (or anything out of the speaker's range) silences it.
  void Tone(int hz);

  // Silences the speaker on `fd` with a single ioctl; safe in a signal handler.
  static void SilenceFd(int fd);

 private:
  int fd_ = -1;
};

}  // namespace calcport::terminal
