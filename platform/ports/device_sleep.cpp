// ppoll on the device and key descriptors, or a plain sleep when there are none.
#include "platform/ports/device_sleep.h"

#include <poll.h>
#include <time.h>

namespace calcport::ports {

Woken SleepOn(PollTarget device, int keyFd, int64_t timeoutUs) {
  // Whole seconds and the rest in nanoseconds: 1,500,000 us becomes 1 s and 500,000,000 ns.
  const timespec timeout{static_cast<time_t>(timeoutUs / 1'000'000),
                         static_cast<long>(timeoutUs % 1'000'000 * 1000)};
  pollfd fds[2];
  nfds_t count = 0;
  if (device.fd >= 0) fds[count++] = {device.fd, static_cast<short>(device.forWriting ? POLLOUT : POLLIN), 0};
  // Entries are packed, so the keys sit at index 1 behind a device and at 0 without one.
  const nfds_t keyIndex = count;
  if (keyFd >= 0) fds[count++] = {keyFd, POLLIN, 0};
  if (count == 0) {
    ::clock_nanosleep(CLOCK_MONOTONIC, 0, &timeout, nullptr);
    return {};
  }
  Woken woken;
  if (::ppoll(fds, count, &timeout, nullptr) > 0) {
    // The descriptor test matters because slot 0 may belong to the keys. Any event counts, errors
    // and hang-ups included.
    woken.device = device.fd >= 0 && fds[0].revents != 0;
    woken.keys = keyFd >= 0 && fds[keyIndex].revents != 0;
  }
  return woken;
}

}  // namespace calcport::ports
