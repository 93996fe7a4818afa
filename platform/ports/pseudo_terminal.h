// A pseudo-terminal pair set up as a serial line without a line discipline.
#pragma once

#include <string>

#include "platform/os/posix.h"

namespace calcport::ports {

struct PseudoTerminalPair {
  os::UniqueFd master;
  // Open as long as the pair is: the master never sees a hang-up between two openings of the
  // slave by name.
  os::UniqueFd slave;
  std::string slavePath;
};

// Opens a master, non-blocking, and its slave set raw (no echo, no line editing, no character
// taken as a signal), so that bytes pass unchanged both ways even before anyone else opens the
// slave. Throws os::DeviceError.
PseudoTerminalPair OpenRawPseudoTerminal();

}  // namespace calcport::ports
