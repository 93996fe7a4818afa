// Direct access to the PC's I/O ports with ioperm, inb and outb: x86 only, and only for a
// process that may have it (root, or CAP_SYS_RAWIO) on a kernel that offers it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ports/io_bus.h"

namespace calcport::ports {

// The registers base .. base + count - 1 at their real addresses. Permission is asked for when a
// register is first touched; a refusal throws DeviceError (and is asked again next time).
class DirectIoDevice : public RegisterDevice {
 public:
  DirectIoDevice(uint16_t base, uint16_t count) : base_(base), count_(count) {}

  uint8_t Read(uint16_t offset) override;
  void Write(uint16_t offset, uint8_t value) override;

  // The name shown in errors, e.g. "I/O ports 0x3F8-0x3FF".
  std::string Name() const;

 private:
  void Acquire();

  uint16_t base_;
  uint16_t count_;
  bool granted_ = false;
};

}  // namespace calcport::ports
