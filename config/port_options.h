// The command-line options that say what is attached to each port, and the factory that builds
// the I/O bus from them.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "link/link.h"
#include "platform/ports/port_io.h"

namespace CLI {
class App;
}

namespace calcport::config {

// Each port holds one of: a device path, "io" (direct port access), "wire:PATH" (a virtual
// two-wire cable file) or "sim:MODEL" (the built-in virtual calculator: ti82, ti85, ti92), also
// as "sim:MODEL,look-every=US" (it looks at its two-wire lines only every US microseconds).
struct PortOptions {
  std::array<std::string, 4> com = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
  std::string lpt = "/dev/parport0";
  // The built-in calculator's memory folder; empty: samples only, nothing written.
  std::string simDir;
  // Two-wire cables: how long both lines stay released when the PC turns from receiving to
  // sending, in microseconds.
  unsigned settleUs = static_cast<unsigned>(link::kDefaultSettle.count());
};

// The port options as they were given. A port named on its own (--com2 DEV) keeps that device
// whether --virtual comes before or after it; --virtual fills every other port.
struct PortArguments {
  std::array<std::string, 4> com;
  std::string lpt;
  std::string virtualModel;
  std::string simDir;
  unsigned settleUs = PortOptions{}.settleUs;

  PortOptions Resolve() const;
};

// Adds --com1 .. --com4 DEV, --lpt DEV, --virtual MODEL, --sim-dir DIR and --settle US to `app` (also as
// --option=VALUE); values are checked as they are parsed and land in `out`.
void AddPortOptions(CLI::App& app, PortArguments& out);

// What stands behind a port's value, in words: the device path as it is, "virtual TI-85",
// "cable file PATH", "direct port access".
std::string DeviceInWords(const std::string& value);

// The port and cable of a PortType in words, with what stands behind the port: "two-wire cable
// on COM1 (/dev/ttyS0)", "Graph Link on COM3 (virtual TI-92)", "two-wire cable on the parallel
// port (/dev/parport0)". A type outside 1..9 is set up as type 1 and is described so.
std::string PortInWords(uint8_t portType, const PortOptions& options);

// The I/O bus with a backend on each port. Nothing is opened here: each device is opened when a
// transfer first touches its port (failures then throw os::DeviceError). The sim folder is
// created if missing; a folder that cannot be read throws os::FileError.
std::unique_ptr<ports::PortIo> MakePortIo(const PortOptions& options);

}  // namespace calcport::config
