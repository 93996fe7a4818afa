// The PC's I/O address space as the link sees it: COM1..COM4 and the parallel port routed to
// device backends; every other address reads 0xFF and drops writes, like an empty ISA bus.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ports/port_io.h"

namespace calcport::ports {

inline constexpr uint16_t kComPortBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
inline constexpr uint16_t kComPortRegisters = 8;
inline constexpr uint16_t kLptPortBase = 0x378;  // +0 data, +1 status
inline constexpr uint16_t kLptPortRegisters = 2;

// A device behind a window of I/O registers, addressed by offset from the window's base.
class RegisterDevice {
 public:
  virtual ~RegisterDevice() = default;
  virtual uint8_t Read(uint16_t offset) = 0;
  virtual void Write(uint16_t offset, uint8_t value) = 0;
};

class IoBus : public PortIo {
 public:
  // Replaces whatever was attached at `base`.
  void Attach(uint16_t base, uint16_t count, std::unique_ptr<RegisterDevice> device);
  void AttachCom(int index, std::unique_ptr<RegisterDevice> device) {
    Attach(kComPortBase[index], kComPortRegisters, std::move(device));
  }
  void AttachLpt(std::unique_ptr<RegisterDevice> device) {
    Attach(kLptPortBase, kLptPortRegisters, std::move(device));
  }

  uint8_t In(uint16_t address) override;
  void Out(uint16_t address, uint8_t value) override;

 private:
  struct Window {
    uint16_t base;
    uint16_t count;
    std::unique_ptr<RegisterDevice> device;
  };
  Window* Find(uint16_t address);

  std::vector<Window> windows_;
};

}  // namespace calcport::ports
