// A pseudo-terminal whose master side the simulated calculator holds; the program opens the
// slave as its serial port.
#pragma once

#include <string>

namespace calcport::sim {

class PseudoTerminal {
 public:
  // Opens a master and configures the slave raw (no echo, no line editing), so that bytes pass
  // unchanged both ways even before the program opens the slave. Throws os::DeviceError.
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int MasterFd() const { return master_; }
  const std::string& SlavePath() const { return slavePath_; }

 private:
  int master_ = -1;
  int slave_ = -1;  // held open so that the master never sees a hang-up between two openings
  std::string slavePath_;
};

}  // namespace calcport::sim
