// The state of the link shared by the whole program, and the services the link code runs on.
#pragma once

#include <cstdint>

#include "platform/link_host.h"
#include "platform/port_io.h"

namespace calcport::link {

// One link: the configured port and cable, the abort flag, and the I/O ports and host behind it.
struct Link {
  Link(platform::PortIo& io, platform::LinkHost& host) : io(&io), host(&host) {}

  uint8_t PortType = 1;     // 1-4 two-wire on COM1-COM4, 5 two-wire parallel, 6-9 Graph Link
  uint16_t PortBase = 0;    // I/O base of the serial port in use
  bool UartMode = false;    // bytes go through the UART (Graph Link)
  bool AbortFlag = false;   // a key was pressed during a wait, or a transfer was refused

  platform::PortIo* io;
  platform::LinkHost* host;
};

// Initialises the port of PortType; sets PortBase and UartMode. Defined in port_setup.cpp.
void SetupPort(Link& link);

}  // namespace calcport::link
