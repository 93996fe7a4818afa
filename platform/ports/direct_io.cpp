// Direct port access through ioperm; refused with a DeviceError where it is not available.
#include "platform/ports/direct_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/os/errors.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define CALCPORT_HAVE_PORT_IO 1
#endif

namespace calcport::ports {

std::string DirectIoDevice::Name() const {
  char name[40];
  // The range is inclusive, hence the - 1: base 0x3F8 with 8 registers ends at 0x3FF.
  std::snprintf(name, sizeof name, "I/O ports 0x%X-0x%X", base_, base_ + count_ - 1);
  return name;
}

#ifdef CALCPORT_HAVE_PORT_IO

void DirectIoDevice::Acquire() {
  // Read and Write both call this each time; after the first grant it costs one test. The flag is
  // set only on success, so a refusal leaves the next access to ask again.
  if (granted_) return;
  if (::ioperm(base_, count_, 1) != 0) {
    // Copied first, since building the name and the message may change errno before the hint is
    // chosen.
    const int error = errno;
    // ENOSYS: a kernel built without ioperm refuses everyone, root too.
    throw os::DeviceError(Name(), std::strerror(error),
                          error == ENOSYS
                              ? "This kernel offers no direct port access; give the port's "
                                "device path instead of io."
                              : "Direct port access needs root (or CAP_SYS_RAWIO); "
                                "otherwise give the port's device path instead of io.");
  }
  granted_ = true;
}

uint8_t DirectIoDevice::Read(uint16_t offset) {
  Acquire();
  return ::inb(static_cast<uint16_t>(base_ + offset));
}

// Note the argument order of outb below: the value comes first, then the port.
void DirectIoDevice::Write(uint16_t offset, uint8_t value) {
  Acquire();
  ::outb(value, static_cast<uint16_t>(base_ + offset));
}

#else

// Without port instructions each access ends here with an exception, so a caller sees the same
// error type as for a refused ioperm.
void DirectIoDevice::Acquire() {
  throw os::DeviceError(Name(), "direct port access exists only on x86 PCs",
                        "Give the port's device path instead of io.");
}

uint8_t DirectIoDevice::Read(uint16_t) {
  Acquire();
  // Not reached, because Acquire throws in this build; it only satisfies the return type.
  return 0xFF;
}

void DirectIoDevice::Write(uint16_t, uint8_t) { Acquire(); }

#endif

}  // namespace calcport::ports
