// The PC's I/O address space as the link sees it: COM1..COM4 and the parallel port routed to
// device backends; every other address reads 0xFF and drops writes, like an empty ISA bus.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ports/pc_ports.h"
#include "platform/ports/port_io.h"

namespace calcport::ports {

// A device behind a window of I/O registers, addressed by offset from the window's base. The
// bulk byte path and the wake descriptor are those of PortIo for a UART at offset 0; the
// defaults go through the registers.
class RegisterDevice {
 public:
  virtual ~RegisterDevice() = default;
  virtual uint8_t Read(uint16_t offset) = 0;
  virtual void Write(uint16_t offset, uint8_t value) = 0;

  virtual size_t SendBytes(std::span<const uint8_t> bytes);
  virtual size_t ReceiveBytes(std::span<uint8_t> out);
  virtual void DiscardOutput() {}
  virtual PollTarget WakeOn(UartWait) { return {}; }
  virtual StatusInputs* DirectStatus(uint16_t /*offset*/) { return nullptr; }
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
  // COM `index` gets the device of COM `sameAs` (one serial device named for both): one device,
  // opened and locked once, behind two windows. Nothing is attached when COM `sameAs` has none.
  void ShareCom(int index, int sameAs);

  uint8_t In(uint16_t address) override;
  void Out(uint16_t address, uint8_t value) override;
  size_t SendBytes(uint16_t base, std::span<const uint8_t> bytes) override;
  size_t ReceiveBytes(uint16_t base, std::span<uint8_t> out) override;
  void DiscardOutput(uint16_t base) override;
  PollTarget WakeOn(uint16_t base, UartWait what) override;
  StatusInputs* DirectStatus(uint16_t address) override;

 private:
  struct Window {
    uint16_t base;
    uint16_t count;
    std::shared_ptr<RegisterDevice> device;
  };
  Window* Find(uint16_t address);

  std::vector<Window> windows_;
};

}  // namespace calcport::ports
