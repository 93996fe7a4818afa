// The state of the link shared by the whole program, and the services the link code runs on.
#pragma once

#include <chrono>
#include <cstdint>

#include "link/link_host.h"
#include "link/transfer_observer.h"
#include "platform/ports/pc_ports.h"
#include "platform/ports/port_io.h"

namespace calcport::link {

// How long a two-wire cable's lines stay released when the PC turns from receiving to sending:
// the calculator looks at its port only every few microseconds, and must see the release of
// the answer to its last bit before the first bit of the reply pulls a line.
inline constexpr std::chrono::microseconds kDefaultSettle{100};

// One link: the configured port and cable, the abort flag, and the I/O ports and host behind it.
struct Link {
  Link(ports::PortIo& ports, LinkHost& linkHost) : io(&ports), host(&linkHost) {}

  uint8_t PortType = 1;     // 1-4 two-wire on COM1-COM4, 5 two-wire parallel, 6-9 Graph Link
  uint16_t PortBase = ports::kComPortBase[0];  // I/O base of the serial port in use
  bool UartMode = false;    // bytes go through the UART (Graph Link)
  bool AbortFlag = false;   // a key was pressed during a wait, or a transfer was refused

  ports::PortIo* io;
  LinkHost* host;
  TransferObserver* observer = &NoObserver();  // never null

  // The two-wire settle time at a turnaround (see kDefaultSettle).
  std::chrono::microseconds settle = kDefaultSettle;
  // A two-wire byte was received and nothing sent since: the next send starts with the settle
  // time, counted from `releasedAt`, when the answer to the byte's last bit was released.
  bool turnaround = false;
  std::chrono::steady_clock::time_point releasedAt;

  // Looks at the port that found nothing new, counted across waits, and when the key was last
  // asked for while looking back to back: the key is asked for every so often (see
  // link_wait.h), not on every look.
  uint32_t idleLooks = 0;
  std::chrono::steady_clock::time_point lastSpinKeyTest;
};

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

// The same reading of the lines without the key test: the waits of the transport ask for the
// key themselves, every so often.
uint8_t LookAtLines(Link& link);

// The lines in the status register that holds them. Serial: CTS (0x10) and DSR (0x20).
// Parallel: the cable brings the line of data bit 0 back on status 0x20 and that of data bit 1
// on 0x10, so the same shift gives the same crossing.
inline uint8_t LinesInStatus(uint8_t status) { return static_cast<uint8_t>((status & 0x30) >> 4); }

// The same look with the port's status register found once, for the waits of one byte: straight
// from the device where the ports allow it (a cable), else through the registers as above. The
// register is looked up again for the next byte, as the ports may change between transfers.
class LineLook {
 public:
  explicit LineLook(Link& link);
  uint8_t operator()() const {
    return direct_ ? LinesInStatus(direct_->Look()) : LookAtLines(*link_);
  }

 private:
  Link* link_;
  ports::StatusInputs* direct_;
};

// The serial base the drivers use: PortBase once SetupPort has run; anything else (a Link that
// was never set up) is taken as COM1, so no address outside the table is touched.
uint16_t SerialBase(const Link& link);

}  // namespace calcport::link
