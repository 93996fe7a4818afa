// The sleep of a wait for a device: in the kernel on the device's descriptor and on the
// descriptor keys come from, so that either wakes it at once, or for a time where there is none.
#pragma once

#include <cstdint>

#include "platform/ports/port_io.h"

namespace calcport::ports {

struct Woken {
  bool device = false;  // the device's descriptor polled ready (or hung up)
  bool keys = false;    // the key descriptor polled ready
};

// Sleeps until `device` (when it has a descriptor) or `keyFd` (when not -1) polls ready, or
// `timeoutUs` microseconds have passed. A signal ends the sleep early; callers look again.
Woken SleepOn(PollTarget device, int keyFd, int64_t timeoutUs);

}  // namespace calcport::ports
