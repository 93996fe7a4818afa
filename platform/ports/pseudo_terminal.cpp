// Opening a pseudo-terminal pair and setting its slave raw.
#include "platform/ports/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>

#include <cerrno>
#include <cstring>

#include "platform/os/errors.h"

namespace calcport::ports {
namespace {

// The steps depend on their order: the slave can be opened only after grantpt and unlockpt, and
// its settings are changed through its own descriptor. A step that fails ends in Fail, which takes
// the reason from errno.
[[noreturn]] void Fail(const char* what) {
  throw os::DeviceError("/dev/ptmx", std::string(what) + std::strerror(errno));
}

}  // namespace

PseudoTerminalPair OpenRawPseudoTerminal() {
  PseudoTerminalPair pair;
  pair.master = os::UniqueFd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!pair.master.IsOpen()) Fail("cannot open a pseudo-terminal: ");
  if (::grantpt(pair.master.Get()) != 0 || ::unlockpt(pair.master.Get()) != 0)
    Fail("cannot unlock the pseudo-terminal: ");
  const char* name = ::ptsname(pair.master.Get());
  if (!name) Fail("no slave name: ");
  // Copied because ptsname returns a static buffer that a later call may overwrite.
  pair.slavePath = name;
  pair.slave = os::UniqueFd(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!pair.slave.IsOpen()) Fail("cannot open the slave: ");
  termios tio{};
  if (::tcgetattr(pair.slave.Get(), &tio) != 0) Fail("cannot read the slave's settings: ");
  ::cfmakeraw(&tio);
  if (::tcsetattr(pair.slave.Get(), TCSANOW, &tio) != 0) Fail("cannot set the slave raw: ");
  // F_SETFL replaces the status flags as a whole, so the present ones are read first. The slave,
  // opened separately, stays blocking.
  const int flags = ::fcntl(pair.master.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(pair.master.Get(), F_SETFL, flags | O_NONBLOCK) != 0)
    Fail("cannot set the master non-blocking: ");
  return pair;
}

}  // namespace calcport::ports
