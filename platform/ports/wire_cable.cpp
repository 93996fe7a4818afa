// The virtual two-wire cable file: atomic creation, checks and the shared mapping.
#include "platform/ports/wire_cable.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/os/errors.h"

namespace calcport::ports {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
  throw os::DeviceError(path, reason);
}

[[noreturn]] void FailErrno(const std::string& path, const std::string& what) {
  Fail(path, what + std::strerror(errno));
}

// Creates the cable at `path` with both lines released, so that the other end can never see
// a file of fewer than 2 bytes: the bytes are written into a fresh file that is then linked in.
// An existing file is left alone.
void CreateIfMissing(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const std::string temp = path + ".new." + std::to_string(::getpid()) + "." +
                           std::to_string(counter.fetch_add(1));
  const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) FailErrno(path, "cannot create the cable file: ");
  const uint8_t released[2] = {3, 3};
  const bool written = ::write(fd, released, 2) == 2;
  const int writeError = errno;
  ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    errno = writeError;
    FailErrno(path, "cannot create the cable file: ");
  }
  const bool linked = ::link(temp.c_str(), path.c_str()) == 0;
  const int linkError = errno;
  ::unlink(temp.c_str());
  if (!linked && linkError != EEXIST) {
    errno = linkError;
    FailErrno(path, "cannot create the cable file: ");
  }
}

}  // namespace

std::unique_ptr<WireCableFile> WireCableFile::Open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    CreateIfMissing(path);
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  if (fd < 0) FailErrno(path, "");
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    FailErrno(path, "");
  }
  if (!S_ISREG(st.st_mode) || st.st_size > 2) {
    ::close(fd);
    Fail(path, "not a two-wire cable file (a regular file of 2 bytes)");
  }
  if (st.st_size < 2) {
    // A file made by a program that creates it first and writes its bytes after: the missing
    // bytes are the released lines it is about to write.
    const uint8_t released[2] = {3, 3};
    const auto have = static_cast<size_t>(st.st_size);
    if (::pwrite(fd, released + have, 2 - have, static_cast<off_t>(have)) !=
        static_cast<ssize_t>(2 - have)) {
      const int error = errno;
      ::close(fd);
      errno = error;
      FailErrno(path, "");
    }
  }
  void* mapping = ::mmap(nullptr, 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  const int mapError = errno;
  ::close(fd);
  if (mapping == MAP_FAILED) {
    errno = mapError;
    FailErrno(path, "cannot map the cable file: ");
  }
  return std::unique_ptr<WireCableFile>(new WireCableFile(static_cast<uint8_t*>(mapping)));
}

WireCableFile::~WireCableFile() { ::munmap(mapping_, 2); }

}  // namespace calcport::ports
