// The PC's link ports at their I/O addresses: COM1..COM4 and the parallel port, and the map of
// the 8250/16550 UART registers and of the bits the link uses in them.
#pragma once

#include <cstdint>

namespace calcport::ports {

// Base addresses of COM1..COM4; each UART takes eight registers from its base.
inline constexpr uint16_t kComPortBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
inline constexpr uint16_t kComPortRegisters = 8;
// The parallel port: +0 data, +1 status.
inline constexpr uint16_t kLptPortBase = 0x378;
inline constexpr uint16_t kLptPortRegisters = 2;
inline constexpr uint16_t kLptData = kLptPortBase;
inline constexpr uint16_t kLptStatus = kLptPortBase + 1;

// UART register offsets from the serial port's base.
inline constexpr uint16_t kUartData = 0;     // RBR read, THR write; divisor latch low with DLAB
inline constexpr uint16_t kUartIer = 1;      // interrupt enable; divisor latch high with DLAB
inline constexpr uint16_t kUartFcr = 2;      // FIFO control write, interrupt identification read
inline constexpr uint16_t kUartLcr = 3;      // line control
inline constexpr uint16_t kUartMcr = 4;      // modem control
inline constexpr uint16_t kUartLsr = 5;      // line status
inline constexpr uint16_t kUartMsr = 6;      // modem status
inline constexpr uint16_t kUartScratch = 7;

inline constexpr uint8_t kLcrDlab = 0x80;              // divisor latch access
inline constexpr uint8_t kLsrDataReady = 0x01;
inline constexpr uint8_t kLsrThrEmpty = 0x20;          // the holding register takes a byte
inline constexpr uint8_t kLsrTransmitterEmpty = 0x40;  // holding and shift register both empty
inline constexpr uint8_t kMsrCts = 0x10;
inline constexpr uint8_t kMsrDsr = 0x20;
inline constexpr uint8_t kMsrRi = 0x40;
inline constexpr uint8_t kMsrDcd = 0x80;

}  // namespace calcport::ports
