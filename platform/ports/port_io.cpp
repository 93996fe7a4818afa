// The register path of the UART's bulk bytes.
#include "platform/ports/port_io.h"

#include "platform/ports/pc_ports.h"

namespace calcport::ports {

// Both loops read the line status register afresh before each byte and stop at the first refusal,
// so they never wait and may return fewer bytes than asked, even 0.
size_t PortIo::SendBytes(uint16_t base, std::span<const uint8_t> bytes) {
  size_t sent = 0;
  while (sent < bytes.size() && (In(base + kUartLsr) & kLsrTransmitterEmpty))
    Out(base + kUartData, bytes[sent++]);
  return sent;
}

size_t PortIo::ReceiveBytes(uint16_t base, std::span<uint8_t> out) {
  size_t got = 0;
  while (got < out.size() && (In(base + kUartLsr) & kLsrDataReady)) out[got++] = In(base + kUartData);
  return got;
}

}  // namespace calcport::ports
