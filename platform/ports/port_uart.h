// The register file of an 8250/16550 UART, for backends that provide its lines and bytes in
// some other way (a termios device, a virtual cable, a simulated calculator).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/ports/io_bus.h"
#include "platform/ports/pc_ports.h"

namespace calcport::ports {

// The registers at the offsets of pc_ports.h.
class UartRegisters : public RegisterDevice {
 public:
  uint8_t Read(uint16_t offset) override;
  void Write(uint16_t offset, uint8_t value) override;

 protected:
  // Called when the line control register is written with the divisor latch closed and the
  // speed or framing differs from what was applied last. baud is 115200 / divisor (0 when the
  // divisor is 0).
  virtual void ApplyLineSettings(uint32_t baud, uint8_t lcr) = 0;
  virtual void SetModemLines(bool dtr, bool rts) = 0;
  // The modem status inputs, in MSR bit positions (kMsrCts, kMsrDsr, kMsrRi, kMsrDcd).
  virtual uint8_t ModemInputs() = 0;
  virtual void Transmit(uint8_t value) = 0;
  virtual bool TransmitterEmpty() = 0;
  virtual bool DataReady() = 0;
  // The next received byte; only called after DataReady said so.
  virtual uint8_t ReceiveData() = 0;

  // The modem status register for `inputs` (the ModemInputs now): the inputs with the bits
  // that tell what changed since the register was last read.
  uint8_t ModemStatus(uint8_t inputs) {
    inputs &= 0xF0;
    const uint8_t changed = inputs ^ lastInputs_;
    lastInputs_ = inputs;
    // Delta bits: CTS, DSR and DCD changed; RI went from on to off.
    uint8_t deltas = static_cast<uint8_t>((changed & (kMsrCts | kMsrDsr | kMsrDcd)) >> 4);
    if ((changed & kMsrRi) && !(inputs & kMsrRi)) deltas |= 0x04;
    return static_cast<uint8_t>(inputs | deltas);
  }

 private:
  uint8_t divisorLow_ = 0x0C;
  uint8_t divisorHigh_ = 0;
  uint8_t ier_ = 0;
  uint8_t fcr_ = 0;
  uint8_t lcr_ = 0x03;
  uint8_t mcr_ = 0;
  uint8_t scratch_ = 0;
  uint8_t rbr_ = 0;
  uint8_t lastInputs_ = 0;
  std::optional<uint16_t> appliedDivisor_;
  uint8_t appliedLcr_ = 0;
};

}  // namespace calcport::ports
