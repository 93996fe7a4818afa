// The 8250 register file over the line and byte hooks of a backend.
#include "platform/ports/port_uart.h"

namespace calcport::ports {
namespace {
constexpr uint8_t kLcrDlab = 0x80;
constexpr uint8_t kLsrDataReady = 0x01;
constexpr uint8_t kLsrThrEmpty = 0x20;
constexpr uint8_t kLsrTransmitterEmpty = 0x40;
}  // namespace

uint8_t UartRegisters::Read(uint16_t offset) {
  const bool dlab = lcr_ & kLcrDlab;
  switch (offset) {
    case 0:
      if (dlab) return divisorLow_;
      if (DataReady()) rbr_ = ReceiveData();
      return rbr_;  // with nothing received the register holds its last byte
    case 1:
      return dlab ? divisorHigh_ : ier_;
    case 2:
      return static_cast<uint8_t>((fcr_ & 1) ? 0xC1 : 0x01);  // no interrupt pending
    case 3:
      return lcr_;
    case 4:
      return mcr_;
    case 5: {
      uint8_t status = 0;
      if (DataReady()) status |= kLsrDataReady;
      if (TransmitterEmpty()) status |= kLsrThrEmpty | kLsrTransmitterEmpty;
      return status;
    }
    case 6: {
      const uint8_t inputs = ModemInputs() & 0xF0;
      const uint8_t changed = inputs ^ lastInputs_;
      lastInputs_ = inputs;
      // Delta bits: CTS, DSR and DCD changed; RI went from on to off.
      uint8_t deltas = static_cast<uint8_t>((changed & (kMsrCts | kMsrDsr | kMsrDcd)) >> 4);
      if ((changed & kMsrRi) && !(inputs & kMsrRi)) deltas |= 0x04;
      return static_cast<uint8_t>(inputs | deltas);
    }
    case 7:
      return scratch_;
    default:
      return 0xFF;
  }
}

void UartRegisters::Write(uint16_t offset, uint8_t value) {
  const bool dlab = lcr_ & kLcrDlab;
  switch (offset) {
    case 0:
      if (dlab) divisorLow_ = value;
      else Transmit(value);
      break;
    case 1:
      if (dlab) divisorHigh_ = value;
      else ier_ = value;
      break;
    case 2:
      fcr_ = value;
      break;
    case 3: {
      lcr_ = value;
      if (value & kLcrDlab) break;
      const auto divisor = static_cast<uint16_t>(divisorLow_ | divisorHigh_ << 8);
      const auto framing = static_cast<uint8_t>(value & 0x7F);
      if (appliedDivisor_ == divisor && appliedLcr_ == framing) break;
      ApplyLineSettings(divisor ? 115200u / divisor : 0u, framing);
      appliedDivisor_ = divisor;
      appliedLcr_ = framing;
      break;
    }
    case 4:
      mcr_ = value;
      SetModemLines(value & 0x01, value & 0x02);
      break;
    case 7:
      scratch_ = value;
      break;
    default:  // the line and modem status registers are read-only here
      break;
  }
}

}  // namespace calcport::ports
