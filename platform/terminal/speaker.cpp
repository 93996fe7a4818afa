// PC speaker tones through the Linux console.
#include "platform/terminal/speaker.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#if defined(__linux__)
#include <linux/kd.h>
#endif

namespace calcport::terminal {
namespace {

// The clock of the PC's programmable interval timer, whose divisor sets the speaker's pitch.
constexpr long kTimerHz = 1193182;

// Programs the speaker's divisor (0 silences it); false where there is no console speaker.
bool SetSound(int fd, long divisor) {
#if defined(__linux__)
  return fd >= 0 && ioctl(fd, KIOCSOUND, divisor) == 0;
#else
  (void)fd;
  (void)divisor;
  return false;
#endif
}

}  // namespace

// Silencing is harmless, and it succeeds only where the ioctl exists: on a virtual console.
Speaker::Speaker(int fd) {
  if (SetSound(fd, 0)) fd_.Reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

Speaker::~Speaker() { Tone(0); }

void Speaker::Tone(int hz) {
  if (!fd_.IsOpen()) return;
  SetSound(fd_.Get(), (hz >= 19 && hz <= 20000) ? kTimerHz / hz : 0);
}

void Speaker::SilenceFd(int fd) { SetSound(fd, 0); }

}  // namespace calcport::terminal
