// The 8250 register file over the line and byte hooks of a backend.
#include "platform/ports/port_uart.h"

namespace calcport::ports {

// Turns register accesses into hook calls, keeping the plain registers as bytes. The DLAB bit of
// the last line control write decides whether offsets 0 and 1 reach the data and interrupt
// registers or the divisor latch, and a new divisor takes effect only when line control is next
// written with DLAB clear.
uint8_t UartRegisters::Read(uint16_t offset) {
  const bool dlab = lcr_ & kLcrDlab;
  switch (offset) {
    case kUartData:
      if (dlab) return divisorLow_;
      if (DataReady()) rbr_ = ReceiveData();
      return rbr_;  // with nothing received the register holds its last byte
    case kUartIer:
      return dlab ? divisorHigh_ : ier_;
    case kUartFcr:
      return static_cast<uint8_t>((fcr_ & 1) ? 0xC1 : 0x01);  // no interrupt pending
    case kUartLcr:
      return lcr_;
    case kUartMcr:
      return mcr_;
    case kUartLsr: {
      uint8_t status = 0;
      if (DataReady()) status |= kLsrDataReady;
      if (TransmitterEmpty()) status |= kLsrThrEmpty | kLsrTransmitterEmpty;
      return status;
    }
    case kUartMsr:
      // Each read uses up the change bits: CTS going on gives 0x11 once, then 0x10 while it stays
      // on.
      return ModemStatus(ModemInputs());
    case kUartScratch:
      return scratch_;
    default:
      return 0xFF;
  }
}

void UartRegisters::Write(uint16_t offset, uint8_t value) {
  const bool dlab = lcr_ & kLcrDlab;
  switch (offset) {
    case kUartData:
      if (dlab) divisorLow_ = value;
      else Transmit(value);
      break;
    case kUartIer:
      if (dlab) divisorHigh_ = value;
      else ier_ = value;
      break;
    case kUartFcr:
      fcr_ = value;
      break;
    case kUartLcr: {
      lcr_ = value;
      if (value & kLcrDlab) break;
      const auto divisor = static_cast<uint16_t>(divisorLow_ | divisorHigh_ << 8);
      const auto framing = static_cast<uint8_t>(value & 0x7F);
      if (appliedDivisor_ == divisor && appliedLcr_ == framing) break;
      // The initial latch bytes 0x0C and 0 make divisor 12, so 115200 / 12 = 9600 baud.
      ApplyLineSettings(divisor ? 115200u / divisor : 0u, framing);
      // Recorded only after the hook returns: settings whose hook threw are tried again at the
      // next write.
      appliedDivisor_ = divisor;
      appliedLcr_ = framing;
      break;
    }
    case kUartMcr:
      mcr_ = value;
      SetModemLines(value & 0x01, value & 0x02);
      break;
    case kUartScratch:
      scratch_ = value;
      break;
    default:  // the line and modem status registers are read-only here
      break;
  }
}

}  // namespace calcport::ports
