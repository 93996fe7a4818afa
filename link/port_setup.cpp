// Port set-up before every transfer and the line drivers of the two-wire cables.
#include "link/link.h"

namespace calcport::link {
namespace {

using ports::kComPortBase;
using ports::kLptData;
using ports::kLptStatus;
using ports::kLsrDataReady;
using ports::kUartData;
using ports::kUartFcr;
using ports::kUartIer;
using ports::kUartLcr;
using ports::kUartLsr;
using ports::kUartMcr;
using ports::kUartMsr;
using ports::kUartScratch;

constexpr uint8_t kParallelType = 5;

bool IsComBase(uint16_t base) {
  for (uint16_t b : kComPortBase)
    if (b == base) return true;
  return false;
}

void SetupTwoWireSerial(Link& link, uint16_t base) {
  link.PortBase = base;
  ports::PortIo& io = *link.io;
  io.Out(base + kUartIer, 0x00);
  io.Out(base + kUartFcr, 0x01);
  io.Out(base + kUartLcr, 0x00);
  io.Out(base + kUartMcr, 0x03);
  // The line and modem status registers are read-only on the 8250 family: these two writes
  // change nothing on a UART, and the emulated ones ignore them too. They stay so that a port
  // sees the same writes in the same order as always; the values are what the registers read
  // at rest (0x60: transmitter idle; 0x32: CTS and DSR high, DSR just changed).
  io.Out(base + kUartLsr, 0x60);
  io.Out(base + kUartMsr, 0x32);
  io.Out(base + kUartScratch, 0x00);
  WriteLines(link, 3);
  link.UartMode = false;
}

void SetupGraphLink(Link& link, uint16_t base) {
  link.PortBase = base;
  ports::PortIo& io = *link.io;
  io.Out(base + kUartLcr, 0x83);  // divisor latch on, 8N1
  io.Out(base + kUartData, 0x0C); // divisor latch low: 115200 / 12 = 9600 baud
  io.Out(base + kUartIer, 0x00);  // divisor latch high
  io.Out(base + kUartLcr, 0x03);  // divisor latch off, 8N1
  WriteLines(link, 3);            // DTR and RTS on
  // Drop whatever the receiver holds, a byte per millisecond. A key ends the flush early, so
  // that a line that never stops talking cannot hold the program here; the key stays pending.
  while (io.In(base + kUartLsr) & kLsrDataReady) {
    io.In(base + kUartData);
    link.host->DelayMs(1);
    if (link.host->KeyPending()) break;
  }
  link.UartMode = true;
}

}  // namespace

uint16_t SerialBase(const Link& link) { return IsComBase(link.PortBase) ? link.PortBase : kComPortBase[0]; }

void SetupPort(Link& link) {
  const uint8_t type = link.PortType >= 1 && link.PortType <= 9 ? link.PortType : 1;
  if (type <= 4) {
    SetupTwoWireSerial(link, kComPortBase[type - 1]);
  } else if (type == kParallelType) {
    link.io->Out(kLptData, 0x03);
    link.UartMode = false;
  } else {
    SetupGraphLink(link, kComPortBase[type - 6]);
  }
}

void WriteLines(Link& link, uint8_t value) {
  const auto lines = static_cast<uint8_t>(value & 3);
  if (link.PortType == kParallelType)
    link.io->Out(kLptData, lines);
  else
    link.io->Out(SerialBase(link) + kUartMcr, lines);  // OUT1, OUT2 and loop-back stay off
}

namespace {

// The register that holds the lines (see LinesInStatus).
uint16_t LineStatusAddress(const Link& link) {
  return link.PortType == kParallelType ? kLptStatus : SerialBase(link) + kUartMsr;
}

}  // namespace

uint8_t LookAtLines(Link& link) {
  return LinesInStatus(link.io->In(LineStatusAddress(link)));
}

LineLook::LineLook(Link& link) : link_(&link), direct_(link.io->DirectStatus(LineStatusAddress(link))) {}

uint8_t ReadLines(Link& link) {
  const uint8_t value = LookAtLines(link);
  if (link.host->KeyPending()) {
    WriteLines(link, 3);
    link.AbortFlag = true;
  }
  return value;
}

}  // namespace calcport::link
