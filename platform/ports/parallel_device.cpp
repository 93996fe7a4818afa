// The parallel port over ppdev.
#include "platform/ports/parallel_device.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/os/errors.h"
#include "platform/os/posix.h"

namespace calcport::ports {
namespace {
std::string PermissionHint(int error) { return os::PermissionHint(error, "lp"); }
}  // namespace

ParallelDevice::~ParallelDevice() { Close(); }

void ParallelDevice::Close() {
  if (!fd_.IsOpen()) return;
  // The release needs the descriptor still open, so it precedes the Reset. An open that failed
  // before its claim skips it.
  if (claimed_) ::ioctl(fd_.Get(), PPRELEASE);
  fd_.Reset();
  claimed_ = false;
}

// `error` arrives by value because Close makes system calls that may overwrite errno. Closing
// first also means the next Read or Write starts again with a full Open.
void ParallelDevice::Fail(const std::string& what, int error) {
  Close();
  throw os::DeviceError(path_, what + std::strerror(error), PermissionHint(error));
}

void ParallelDevice::Open() {
  int error = 0;
  os::UniqueFd fd = os::TryOpen(path_, O_RDWR, 0, error);
  if (!fd.IsOpen()) throw os::DeviceError(path_, std::strerror(error), PermissionHint(error));
  // `fd` is still local here, so a refused lock closes it on the throw and leaves `fd_` empty.
  if (!os::TryLockExclusive(fd.Get())) throw os::DeviceError::InUse(path_);
  fd_ = std::move(fd);
  // Exclusive use must be requested before PPCLAIM, since ppdev applies it when the port is
  // claimed.
  if (::ioctl(fd_.Get(), PPEXCL) != 0) Fail("cannot get the port for itself: ", errno);
  // An exclusive claim is refused (ENXIO) while any other user of the port, a program or a
  // kernel driver, has it registered.
  if (::ioctl(fd_.Get(), PPCLAIM) != 0) {
    // Both EBUSY and ENXIO are reported as a port in use; other errors keep the system's own
    // reason.
    error = errno;
    if (error != EBUSY && error != ENXIO) Fail("cannot claim the port: ", error);
    Close();
    throw os::DeviceError::InUse(path_, "A printer driver may hold it too: sudo rmmod lp.");
  }
  claimed_ = true;
  int mode = IEEE1284_MODE_COMPAT;
  if (::ioctl(fd_.Get(), PPSETMODE, &mode) != 0) Fail("cannot set compatibility mode: ", errno);
}

uint8_t ParallelDevice::Read(uint16_t offset) {
  if (!fd_.IsOpen()) Open();
  // Answered from memory without an ioctl: the last byte that Write delivered, even if the port
  // was closed and reopened since.
  if (offset == 0) return data_;
  // Only the status register at offset 1 is read from the hardware; offset 2, for example, gives
  // 0xFF.
  if (offset != 1) return 0xFF;
  unsigned char status = 0;
  if (::ioctl(fd_.Get(), PPRSTATUS, &status) != 0) Fail("cannot read the status lines: ", errno);
  return status;
}

void ParallelDevice::Write(uint16_t offset, uint8_t value) {
  if (!fd_.IsOpen()) Open();
  // Writes to other offsets are dropped, but the port has been opened by then, so they can still
  // throw.
  if (offset != 0) return;
  unsigned char data = value;
  if (::ioctl(fd_.Get(), PPWDATA, &data) != 0) Fail("cannot write the data lines: ", errno);
  // Stored only after the ioctl succeeded, so a failed write leaves the earlier byte to be read
  // back.
  data_ = value;
}

}  // namespace calcport::ports
