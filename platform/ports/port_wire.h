// The PC end of a two-wire cable behind the registers of a serial or parallel port.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ports/port_uart.h"
#include "platform/ports/wire_cable.h"

namespace calcport::ports {

// Gives the cable when a register is first touched (a cable file is opened then).
using CableSource = std::function<TwoWireCable&()>;

// The cable of a port, asked of its source on first use and kept from then on (a source that
// failed is asked again next time).
class CableOnUse {
 public:
  explicit CableOnUse(CableSource source) : source_(std::move(source)) {}
  TwoWireCable& operator()() {
    if (!cable_) cable_ = &source_();
    return *cable_;
  }

 private:
  CableSource source_;
  TwoWireCable* cable_ = nullptr;
};

// Serial port: DTR drives line A, RTS line B; CTS reads line B, DSR line A. There is no byte
// path: nothing is ever received and bytes sent are lost. The modem status register can be
// read straight (DirectStatus), as the two-wire waits do.
class CableSerialPort final : public UartRegisters, private StatusInputs {
 public:
  explicit CableSerialPort(CableSource cable) : cable_(std::move(cable)) {}
  StatusInputs* DirectStatus(uint16_t offset) override;

 protected:
  void ApplyLineSettings(uint32_t, uint8_t) override {}
  void SetModemLines(bool dtr, bool rts) override;
  uint8_t ModemInputs() override;
  void Transmit(uint8_t) override {}
  bool TransmitterEmpty() override { return true; }
  bool DataReady() override { return false; }
  uint8_t ReceiveData() override { return 0; }

 private:
  uint8_t Look() override { return ModemStatus(ModemInputs()); }

  CableOnUse cable_;
};

// Parallel port: data bits 0 and 1 drive lines A and B; line A comes back on status bit 0x20,
// line B on 0x10. The status register can be read straight.
class CableParallelPort final : public RegisterDevice, private StatusInputs {
 public:
  explicit CableParallelPort(CableSource cable) : cable_(std::move(cable)) {}
  uint8_t Read(uint16_t offset) override;
  void Write(uint16_t offset, uint8_t value) override;
  StatusInputs* DirectStatus(uint16_t offset) override;

 private:
  uint8_t Look() override { return static_cast<uint8_t>(cable_().PcLook() << 4); }

  CableOnUse cable_;
  uint8_t data_ = 0;
};

// A source that opens the cable file at `path` on first use (and again after a failure).
CableSource OpenCableFileOnUse(std::string path);

}  // namespace calcport::ports
