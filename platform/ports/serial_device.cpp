// The 8250 registers over termios and the modem-line ioctls.
#include "platform/ports/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/errors.h"
#include "platform/os/posix.h"

namespace calcport::ports {
namespace {

// What to tell the user about a failure with this errno (0: the device hung up).
std::string HintFor(int error) {
  if (error == 0 || error == EIO || error == ENXIO || error == ENODEV)
    return "Check that the cable and the serial adapter are plugged in.";
  return os::PermissionHint(error, "dialout");
}

bool NothingYet(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

speed_t SpeedFor(uint32_t baud) {
  struct Entry {
    uint32_t baud;
    speed_t speed;
  };
  static constexpr Entry kSpeeds[] = {
      {50, B50},     {75, B75},     {110, B110},   {134, B134},     {150, B150},
      {200, B200},   {300, B300},   {600, B600},   {1200, B1200},   {1800, B1800},
      {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
      {57600, B57600}, {115200, B115200}};
  // The nearest standard speed: divisors that give none exactly are rare and harmless.
  const Entry* best = &kSpeeds[0];
  for (const Entry& e : kSpeeds)
    if (std::labs(static_cast<long>(e.baud) - static_cast<long>(baud)) <
        std::labs(static_cast<long>(best->baud) - static_cast<long>(baud)))
      best = &e;
  return best->speed;
}

}  // namespace

SerialDevice::~SerialDevice() { Close(); }

void SerialDevice::Close() {
  if (fd_.IsOpen()) ::ioctl(fd_.Get(), TIOCNXCL);
  fd_.Reset();  // and with it the lock
  modemBits_.reset();
  pending_.reset();
  mayBeQueued_ = false;
  rxHead_ = rxTail_ = 0;
}

void SerialDevice::Fail(const std::string& what, int error) {
  Close();
  throw os::DeviceError(path_, what + std::strerror(error), HintFor(error));
}

void SerialDevice::HungUp() {
  Close();
  throw os::DeviceError(path_, "hung up: unplugged, or its other side closed", HintFor(0));
}

void SerialDevice::Open() {
  int error = 0;
  os::UniqueFd fd = os::TryOpen(path_, O_RDWR | O_NOCTTY | O_NONBLOCK, 0, error);
  // One program on a port: EBUSY is a tty that another program holds with TIOCEXCL, and the
  // advisory lock is the one that other serial programs take too.
  if (!fd.IsOpen() && error == EBUSY) throw os::DeviceError::InUse(path_);
  if (!fd.IsOpen()) throw os::DeviceError(path_, std::strerror(error), os::PermissionHint(error, "dialout"));
  if (!os::TryLockExclusive(fd.Get())) throw os::DeviceError::InUse(path_);
  fd_ = std::move(fd);
  termios tio{};
  if (::tcgetattr(fd_.Get(), &tio) != 0)
    Fail(errno == ENOTTY || errno == EINVAL ? "not a serial device: " : "cannot read the line settings: ",
         errno);
  ::ioctl(fd_.Get(), TIOCEXCL);  // further opens fail with EBUSY (except for root) until it is closed
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  // Closing must not drop DTR and RTS: a calculator takes a low line as the start of a transfer.
  tio.c_cflag &= ~(HUPCL | CRTSCTS);
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  // VMIN 1 on a non-blocking tty: a read with nothing to read fails with EAGAIN, so that a read
  // of 0 bytes means a hang-up (VMIN 0 would read 0 bytes for both).
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (::tcsetattr(fd_.Get(), TCSANOW, &tio) != 0) Fail("cannot configure: ", errno);
}

uint8_t SerialDevice::Read(uint16_t offset) {
  if (!fd_.IsOpen()) Open();
  return UartRegisters::Read(offset);
}

void SerialDevice::Write(uint16_t offset, uint8_t value) {
  if (!fd_.IsOpen()) Open();
  UartRegisters::Write(offset, value);
}

void SerialDevice::ApplyLineSettings(uint32_t baud, uint8_t lcr) {
  termios tio{};
  if (::tcgetattr(fd_.Get(), &tio) != 0) Fail("cannot read the line settings: ", errno);
  if (baud != 0) {
    ::cfsetispeed(&tio, SpeedFor(baud));
    ::cfsetospeed(&tio, SpeedFor(baud));
  }
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
  tio.c_cflag |= kSizes[lcr & 3];
  if (lcr & 0x04) tio.c_cflag |= CSTOPB;
  if (lcr & 0x08) {
    tio.c_cflag |= PARENB;
    if (!(lcr & 0x10)) tio.c_cflag |= PARODD;
  }
  if (::tcsetattr(fd_.Get(), TCSANOW, &tio) != 0) Fail("cannot set the line settings: ", errno);
}

void SerialDevice::SetModemLines(bool dtr, bool rts) {
  if (noModemLines_) return;
  const int bits = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
  if (modemBits_ == bits) return;
  // Both lines in one call: two calls would show the calculator a state that was never meant.
  if (::ioctl(fd_.Get(), TIOCMSET, &bits) != 0) {
    if (errno == ENOTTY || errno == EINVAL) {  // a pseudo-terminal: no modem lines here
      noModemLines_ = true;
      return;
    }
    Fail("cannot set DTR/RTS: ", errno);
  }
  modemBits_ = bits;
}

uint8_t SerialDevice::ModemInputs() {
  if (noModemLines_) return 0;
  int bits = 0;
  if (::ioctl(fd_.Get(), TIOCMGET, &bits) != 0) {
    if (errno == ENOTTY || errno == EINVAL) {
      noModemLines_ = true;
      return 0;
    }
    Fail("cannot read CTS/DSR: ", errno);
  }
  uint8_t inputs = 0;
  if (bits & TIOCM_CTS) inputs |= kMsrCts;
  if (bits & TIOCM_DSR) inputs |= kMsrDsr;
  if (bits & TIOCM_RNG) inputs |= kMsrRi;
  if (bits & TIOCM_CAR) inputs |= kMsrDcd;
  return inputs;
}

bool SerialDevice::FlushPending() {
  if (!pending_) return true;
  const uint8_t b = *pending_;
  const ssize_t n = ::write(fd_.Get(), &b, 1);
  if (n == 1) {
    pending_.reset();
    mayBeQueued_ = true;
    return true;
  }
  if (n < 0 && !NothingYet(errno)) Fail("cannot send: ", errno);
  return false;
}

void SerialDevice::Transmit(uint8_t value) {
  FlushPending();
  pending_ = value;  // a byte written over a full THR replaces the one waiting, as on a UART
  FlushPending();
}

bool SerialDevice::TransmitterEmpty() {
  if (!FlushPending()) return false;
  if (!mayBeQueued_) return true;
  int queued = 0;
  if (::ioctl(fd_.Get(), TIOCOUTQ, &queued) != 0) {
    // A tty without an output queue to ask about counts as drained; one that fails is gone.
    if (errno != ENOTTY && errno != EINVAL) Fail("cannot see the output queue: ", errno);
    queued = 0;
  }
  if (queued > 0) return false;
  mayBeQueued_ = false;
  return true;
}

bool SerialDevice::DataReady() {
  if (rxHead_ != rxTail_) return true;
  const size_t n = ReadDevice(rx_);
  rxHead_ = 0;
  rxTail_ = n;
  return n > 0;
}

size_t SerialDevice::ReadDevice(std::span<uint8_t> out) {
  const ssize_t n = ::read(fd_.Get(), out.data(), out.size());
  if (n > 0) return static_cast<size_t>(n);
  if (n == 0) HungUp();
  // EAGAIN is nothing yet. EIO is a pseudo-terminal whose other side has closed, or an
  // adapter that has gone: unlike a silent calculator, nothing will ever come.
  if (!NothingYet(errno)) Fail("cannot receive: ", errno);
  return 0;
}

uint8_t SerialDevice::ReceiveData() { return rx_[rxHead_++]; }

size_t SerialDevice::SendBytes(std::span<const uint8_t> bytes) {
  if (!fd_.IsOpen()) Open();
  if (bytes.empty() || !FlushPending()) return 0;
  const ssize_t n = ::write(fd_.Get(), bytes.data(), bytes.size());
  if (n > 0) {
    mayBeQueued_ = true;
    return static_cast<size_t>(n);
  }
  if (n < 0 && !NothingYet(errno)) Fail("cannot send: ", errno);
  return 0;
}

size_t SerialDevice::ReceiveBytes(std::span<uint8_t> out) {
  if (!fd_.IsOpen()) Open();
  if (rxHead_ != rxTail_) {  // bytes the register path had read ahead come first
    const size_t n = std::min(out.size(), rxTail_ - rxHead_);
    std::copy_n(rx_.begin() + static_cast<std::ptrdiff_t>(rxHead_), n, out.begin());
    rxHead_ += n;
    return n;
  }
  return out.empty() ? 0 : ReadDevice(out);
}

void SerialDevice::DiscardOutput() {
  if (!fd_.IsOpen()) return;
  pending_.reset();
  // Only what the driver still holds back has not reached the line. A pseudo-terminal holds
  // nothing back (its queue reads 0): what was written is with the other side already.
  int queued = 0;
  if (::ioctl(fd_.Get(), TIOCOUTQ, &queued) == 0 && queued > 0) ::tcflush(fd_.Get(), TCOFLUSH);
}

PollTarget SerialDevice::WakeOn(UartWait what) {
  if (!fd_.IsOpen()) Open();
  switch (what) {
    case UartWait::DataReady: return {fd_.Get(), false};
    case UartWait::Room: return {fd_.Get(), true};
    case UartWait::Drained: break;
  }
  return {};
}

}  // namespace calcport::ports
