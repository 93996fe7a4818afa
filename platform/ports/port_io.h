// Byte access to the PC's I/O addresses, as the link code sees the serial and parallel ports.
#pragma once

#include <cstdint>

namespace calcport::ports {

class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual uint8_t In(uint16_t address) = 0;
  virtual void Out(uint16_t address, uint8_t value) = 0;
};

}  // namespace calcport::ports
