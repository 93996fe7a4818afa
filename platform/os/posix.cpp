// The POSIX wrappers: descriptors, retried calls and their errors.
#include "platform/os/posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>

#include "platform/os/errors.h"

namespace calcport::os {

void UniqueFd::Reset(int fd) noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int UniqueFd::Close() noexcept {
  if (fd_ < 0) return 0;
  // The member becomes -1 before the close, so the destructor cannot close the same number again
  // after the system has given it to another file.
  if (::close(std::exchange(fd_, -1)) < 0 && errno != EINTR) return errno;
  return 0;
}

namespace {

std::atomic<BeforeOpen> beforeOpen{nullptr};

}  // namespace

BeforeOpen SetBeforeOpen(BeforeOpen call) { return beforeOpen.exchange(call); }

UniqueFd TryOpen(const std::string& path, int flags, unsigned mode, int& error) {
  if (const BeforeOpen call = beforeOpen.load(std::memory_order_relaxed)) call(path);
  const int fd = RetryOnEintr([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
  // errno is taken at once, before another call can change it; success stores 0, so the caller's
  // old value never lingers.
  error = fd < 0 ? errno : 0;
  return UniqueFd(fd);
}

UniqueFd OpenFile(const std::string& path, int flags, unsigned mode) {
  int error = 0;
  UniqueFd fd = TryOpen(path, flags, mode, error);
  if (!fd.IsOpen()) throw FileErrorFromErrno(path, error);
  return fd;
}

size_t ReadSome(int fd, std::span<uint8_t> out, const std::string& path) {
  // One successful read may fill less than `out`, so a caller wanting everything repeats until 0.
  // An empty `out` also gives 0, which then does not mean the end.
  const ssize_t got = RetryOnEintr([&] { return ::read(fd, out.data(), out.size()); });
  if (got < 0) throw FileErrorFromErrno(path, errno);
  return static_cast<size_t>(got);
}

size_t WriteSome(int fd, std::span<const uint8_t> bytes, const std::string& path) {
  // A short write is returned as it is: if 10 of 16 bytes go out, the result is 10 and the caller
  // must send the other 6.
  const ssize_t put = RetryOnEintr([&] { return ::write(fd, bytes.data(), bytes.size()); });
  if (put < 0) throw FileErrorFromErrno(path, errno);
  return static_cast<size_t>(put);
}

bool TryLockExclusive(int fd) {
  // errno is consulted only after a failure: EWOULDBLOCK gives false, while ENOLCK gives true
  // although no lock is held.
  return RetryOnEintr([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0 || errno != EWOULDBLOCK;
}

std::string PermissionHint(int error, std::string_view group) {
  if (error != EACCES && error != EPERM) return {};
  const std::string name(group);
  return "Join the " + name + " group (sudo usermod -aG " + name + " $USER) and log in again.";
}

}  // namespace calcport::os
