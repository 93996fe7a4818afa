// A pseudo-terminal whose master side the simulated calculator holds; the program opens the
// slave as its serial port.
#pragma once

#include <string>

#include "platform/ports/pseudo_terminal.h"

namespace calcport::sim {

class PseudoTerminal {
 public:
  // Opens a master and configures the slave raw (no echo, no line editing), so that bytes pass
  // unchanged both ways even before the program opens the slave. Throws os::DeviceError.
  PseudoTerminal() : pair_(ports::OpenRawPseudoTerminal()) {}

  int MasterFd() const { return pair_.master.Get(); }
  const std::string& SlavePath() const { return pair_.slavePath; }

 private:
  // The slave is held open so that the master never sees a hang-up between two openings.
  ports::PseudoTerminalPair pair_;
};

}  // namespace calcport::sim
