// The state of the link shared by the whole program, and the services the link code runs on.
#pragma once

#include <cstdint>

#include "link/link_host.h"
#include "link/transfer_observer.h"
#include "platform/ports/port_io.h"

namespace calcport::link {

// One link: the configured port and cable, the abort flag, and the I/O ports and host behind it.
struct Link {
  Link(ports::PortIo& ports, LinkHost& linkHost) : io(&ports), host(&linkHost) {}

  uint8_t PortType = 1;     // 1-4 two-wire on COM1-COM4, 5 two-wire parallel, 6-9 Graph Link
  uint16_t PortBase = 0x3F8; // I/O base of the serial port in use
  bool UartMode = false;    // bytes go through the UART (Graph Link)
  bool AbortFlag = false;   // a key was pressed during a wait, or a transfer was refused

  ports::PortIo* io;
  LinkHost* host;
  TransferObserver* observer = &NoObserver();  // never null
};

// I/O addresses of the ports the link drives.
inline constexpr uint16_t kComBase[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
inline constexpr uint16_t kLptData = 0x378;
inline constexpr uint16_t kLptStatus = 0x379;

// Offsets of the 8250 UART registers from the serial port's base.
inline constexpr uint16_t kUartData = 0;         // RBR / THR; divisor latch low with DLAB
inline constexpr uint16_t kUartIer = 1;          // interrupt enable; divisor latch high with DLAB
inline constexpr uint16_t kUartFcr = 2;
inline constexpr uint16_t kUartLcr = 3;
inline constexpr uint16_t kUartMcr = 4;
inline constexpr uint16_t kUartLsr = 5;
inline constexpr uint16_t kUartMsr = 6;
inline constexpr uint16_t kUartScratch = 7;

inline constexpr uint8_t kLsrDataReady = 0x01;
inline constexpr uint8_t kLsrTransmitterEmpty = 0x40;

// Initialises the port of PortType; sets PortBase and UartMode. A PortType outside 1..9 (only a
// damaged "link.cfg" gives one) is set up as type 1, so that no address outside the port table
// is ever touched.
void SetupPort(Link& link);

// Drives the two lines of a two-wire cable: bit 0 line A (DTR, data bit 0), bit 1 line B (RTS,
// data bit 1); 1 = released. Bits above bit 1 are dropped.
void WriteLines(Link& link, uint8_t value);

// Reads the two lines, crossed: bit 0 is line B (CTS, status 0x10), bit 1 line A (DSR, status
// 0x20). A pending key (left unread) releases both lines and sets AbortFlag; the value read is
// returned in every case.
uint8_t ReadLines(Link& link);

// The serial base the drivers use: PortBase once SetupPort has run; anything else (a Link that
// was never set up) is taken as COM1, so no address outside the table is touched.
uint16_t SerialBase(const Link& link);

}  // namespace calcport::link
