// The POSIX calls wrapped once: a file descriptor owner, EINTR retried in one place, and errno
// turned into the project's errors with the path.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace calcport::os {

// Calls `call` again for as long as it fails (returns a negative value) with EINTR.
template <typename Call>
auto RetryOnEintr(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Owns one file descriptor and closes it when it goes; moves hand the ownership on.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int Release() { return std::exchange(fd_, -1); }
  // Closes the descriptor held, if any, and takes `fd`; a failed close is not reported.
  void Reset(int fd = -1) noexcept;
  // Closes the descriptor and returns 0, or the errno of a failed close. On Linux the
  // descriptor is released even when close reports EINTR, so that is not retried (and not an
  // error: nothing is lost).
  int Close() noexcept;

 private:
  int fd_ = -1;
};

// open(2) with O_CLOEXEC added and EINTR retried; a failure returns the errno in `error` and
// an empty owner.
UniqueFd TryOpen(const std::string& path, int flags, unsigned mode, int& error);

// Called with the path just before TryOpen opens it. Nothing is by default; a test sets one to
// do what another process may do to the name at that moment (plant a link, say), so that the
// open's own guards are what keeps the file safe. Returns the one set before.
using BeforeOpen = void (*)(const std::string& path);
BeforeOpen SetBeforeOpen(BeforeOpen call);
// The same, a failure thrown as FileError with the path.
UniqueFd OpenFile(const std::string& path, int flags, unsigned mode = 0);

// read(2) and write(2) with EINTR retried: the count of bytes moved (0 at the end of a file), a
// failure thrown as FileError with the path.
size_t ReadSome(int fd, std::span<uint8_t> out, const std::string& path);
size_t WriteSome(int fd, std::span<const uint8_t> bytes, const std::string& path);

// Takes the advisory lock (flock) of the open file behind `fd` without waiting: false when
// another open of the file holds it. The lock goes when the file is closed, and so with the
// process. A file system that keeps no locks (ENOLCK, EINVAL) counts as locked: the lock only
// keeps programs that ask for it from each other.
bool TryLockExclusive(int fd);

// What to tell a user whom the system refused a device (EACCES or EPERM): to join `group`.
// Empty for any other error.
std::string PermissionHint(int error, std::string_view group);

}  // namespace calcport::os
