// Byte and block transport: the two-wire handshake and the Graph Link UART path.
#include "link/transport.h"

namespace calcport::link {
namespace {

// Line A is pulled by writing 2 and seen as input bit 1; line B is pulled by writing 1 and seen
// as input bit 0.
constexpr uint8_t kPullA = 2;
constexpr uint8_t kPullB = 1;
constexpr uint8_t kReleased = 3;
constexpr uint8_t kInputA = 2;
constexpr uint8_t kInputB = 1;

// Spins until the input bit `bit` reads `level`; false when a key press aborted the wait.
bool WaitInput(Link& link, uint8_t bit, bool level) {
  for (;;) {
    if (((ReadLines(link) & bit) != 0) == level) return true;
    if (link.AbortFlag) return false;
  }
}

void SendByteTwoWire(Link& link, uint8_t value) {
  for (int i = 0; i < 8; ++i) {
    // Every bit starts only with both lines high.
    for (;;) {
      if (link.AbortFlag) return;
      if (ReadLines(link) == kReleased) break;
    }
    if (link.AbortFlag) return;  // the key came with the reading that found the lines free
    const bool one = (value >> i) & 1;
    // A 0 bit pulls line B and waits for the receiver's answer on line A, a 1 bit the other way.
    const uint8_t answer = one ? kInputB : kInputA;
    WriteLines(link, one ? kPullA : kPullB);
    if (!WaitInput(link, answer, false)) return;
    WriteLines(link, kReleased);
    if (!WaitInput(link, answer, true)) return;
  }
}

uint8_t ReceiveByteTwoWire(Link& link) {
  uint8_t value = 0;
  for (int i = 0; i < 8; ++i) {
    uint8_t lines;
    for (;;) {
      lines = ReadLines(link);
      if (link.AbortFlag) return value;
      if (lines != kReleased) break;
    }
    if (lines == kInputB) {  // line A pulled, line B high: a 1 bit, answered on line B
      value = static_cast<uint8_t>(value | 1 << i);
      WriteLines(link, kPullB);
    } else {  // line B pulled (or both low): a 0 bit, answered on line A
      WriteLines(link, kPullA);
    }
    for (;;) {  // until the sender lets its line go
      if (ReadLines(link) != 0) break;
      if (link.AbortFlag) return value;
    }
    WriteLines(link, kReleased);
  }
  return value;
}

void SendByteUart(Link& link, uint8_t value) {
  const uint16_t base = SerialBase(link);
  uint8_t status = link.io->In(base + kUartLsr);
  while (!(status & kLsrTransmitterEmpty)) {
    status = link.io->In(base + kUartLsr);
    if (link.host->KeyPending()) {
      link.AbortFlag = true;
      return;
    }
  }
  link.io->Out(base + kUartData, value);
}

uint8_t ReceiveByteUart(Link& link) {
  const uint16_t base = SerialBase(link);
  uint8_t status = link.io->In(base + kUartLsr);
  while (!(status & kLsrDataReady)) {
    status = link.io->In(base + kUartLsr);
    if (link.host->KeyPending()) {
      link.AbortFlag = true;
      return 0;
    }
  }
  return link.io->In(base + kUartData);
}

}  // namespace

void SendByte(Link& link, uint8_t value) {
  if (link.UartMode)
    SendByteUart(link, value);
  else
    SendByteTwoWire(link, value);
}

uint8_t ReceiveByte(Link& link) {
  return link.UartMode ? ReceiveByteUart(link) : ReceiveByteTwoWire(link);
}

void SendBlock(Link& link, uint16_t count, std::span<const uint8_t> buffer) {
  if (count > buffer.size()) {
    link.AbortFlag = true;
    return;
  }
  for (uint16_t k = 0; k < count; ++k) {
    SendByte(link, buffer[k]);
    if (link.AbortFlag) return;
    link.observer->BlockProgress(size_t{k} + 1, count);
  }
}

void ReceiveBlock(Link& link, uint16_t count, uint16_t start, std::span<uint8_t> buffer) {
  if (size_t{start} + count > buffer.size()) {
    link.AbortFlag = true;
    return;
  }
  for (size_t k = start; k < size_t{start} + count; ++k) {
    const uint8_t b = ReceiveByte(link);
    if (link.AbortFlag) return;
    buffer[k] = b;
    link.observer->BlockProgress(k - start + 1, count);
  }
}

void SendHeader(Link& link, uint8_t machineId, uint8_t commandId, uint16_t length) {
  const uint8_t bytes[4] = {machineId, commandId, static_cast<uint8_t>(length & 0xFF),
                            static_cast<uint8_t>(length >> 8)};
  for (uint8_t b : bytes) {
    SendByte(link, b);
    if (link.AbortFlag) return;
  }
}

void ReceiveHeader(Link& link, uint8_t& machineId, uint8_t& commandId, uint16_t& length) {
  machineId = ReceiveByte(link);
  if (link.AbortFlag) return;
  commandId = ReceiveByte(link);
  if (link.AbortFlag) return;
  const uint8_t low = ReceiveByte(link);
  if (link.AbortFlag) return;
  const uint8_t high = ReceiveByte(link);
  if (link.AbortFlag) return;
  length = static_cast<uint16_t>(low | high << 8);
}

}  // namespace calcport::link
