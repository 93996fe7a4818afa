// The command-line options that say what is attached to each port, and the factory that builds
// the I/O bus from them.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ports/port_io.h"

namespace calcport::app {

// Each port holds one of: a device path, "io" (direct port access), "wire:PATH" (a virtual
// two-wire cable file) or "sim:MODEL" (the built-in virtual calculator: ti82, ti85, ti92).
struct PortOptions {
  std::array<std::string, 4> com = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
  std::string lpt = "/dev/parport0";
  // The built-in calculator's memory folder; empty: samples only, nothing written.
  std::string simDir;
};

// Takes --com1 .. --com4 DEV, --lpt DEV, --virtual MODEL and --sim-dir DIR (also as
// --option=VALUE) out of args and leaves every other argument in place. Returns a message for
// a missing or unknown value.
std::optional<std::string> ParsePortOptions(std::vector<std::string>& args, PortOptions& out);

// The lines of --help for these options.
std::string PortOptionsHelp();

// The I/O bus with a backend on each port. Nothing is opened here: each device is opened when a
// transfer first touches its port (failures then throw os::DeviceError). The sim folder is
// created if missing; a folder that cannot be read throws os::FileError.
std::unique_ptr<ports::PortIo> MakePortIo(const PortOptions& options);

}  // namespace calcport::app
