// Serial and parallel port registers over a two-wire cable.
#include "platform/ports/port_wire.h"

namespace calcport::ports {

// Register writes become a 2-bit mask driven from the cable's Pc end, and status reads turn the
// two bits of PcLook into input bits of the port.
void CableSerialPort::SetModemLines(bool dtr, bool rts) {
  cable_().Drive(CableEnd::Pc, static_cast<uint8_t>((dtr ? 1 : 0) | (rts ? 2 : 0)));
}

uint8_t CableSerialPort::ModemInputs() {
  // PcLook has the lines in the opposite order to Drive: line A, driven as bit 0, comes back as
  // bit 1 and so shows on DSR.
  const uint8_t input = cable_().PcLook();
  return static_cast<uint8_t>(((input & 1) ? kMsrCts : 0) | ((input & 2) ? kMsrDsr : 0));
}

StatusInputs* CableSerialPort::DirectStatus(uint16_t offset) {
  return offset == kUartMsr ? this : nullptr;
}

uint8_t CableParallelPort::Read(uint16_t offset) {
  cable_();  // opens the cable file on first touch, whichever register it is
  return offset == 0 ? data_ : Look();
}

void CableParallelPort::Write(uint16_t offset, uint8_t value) {
  TwoWireCable& cable = cable_();
  if (offset != 0) return;
  data_ = value;
  cable.Drive(CableEnd::Pc, static_cast<uint8_t>(value & 3));
}

StatusInputs* CableParallelPort::DirectStatus(uint16_t offset) {
  return offset == kLptStatus - kLptPortBase ? this : nullptr;
}

CableSource OpenCableFileOnUse(std::string path) {
  // A std::function must be copyable, so the unique_ptr is held through a shared_ptr, and copies
  // of the source share one open file.
  auto file = std::make_shared<std::unique_ptr<WireCableFile>>();
  return [path = std::move(path), file]() -> TwoWireCable& {
    if (!*file) *file = WireCableFile::Open(path);
    return **file;
  };
}

}  // namespace calcport::ports
