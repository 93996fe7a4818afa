// Pseudo-terminal set-up for the Graph Link end of the simulator.
#include "sim/pty.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/errors.h"

namespace calcport::sim {

PseudoTerminal::PseudoTerminal() {
  auto fail = [this](const char* what) {
    // errno is copied first, because the close calls below may overwrite it before the message is
    // built.
    const int error = errno;
    // A constructor that throws never has its destructor run, so what was opened so far must be
    // closed here.
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
    throw os::DeviceError("/dev/ptmx", std::string(what) + std::strerror(error));
  };
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) fail("cannot open a pseudo-terminal: ");
  // The slave can be opened only once the master is granted and unlocked, hence the order.
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("cannot unlock the pseudo-terminal: ");
  const char* name = ::ptsname(master_);
  if (!name) fail("no slave name: ");
  // ptsname may reuse its buffer on a later call, so the path is copied.
  slavePath_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) fail("cannot open the slave: ");
  termios tio{};
  if (::tcgetattr(slave_, &tio) != 0) fail("cannot read the slave's settings: ");
  ::cfmakeraw(&tio);
  if (::tcsetattr(slave_, TCSANOW, &tio) != 0) fail("cannot set the slave raw: ");
  // The present flags are read first so that O_NONBLOCK is added without dropping others.
  const int flags = ::fcntl(master_, F_GETFL);
  if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) fail("cannot set the master non-blocking: ");
}

PseudoTerminal::~PseudoTerminal() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

}  // namespace calcport::sim
