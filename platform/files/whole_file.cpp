// Reading a file whole through one descriptor.
#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <span>

#include "platform/os/errors.h"
#include "platform/os/posix.h"

namespace calcport::files {

std::optional<std::string> ReadWholeFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw os::FileErrorFromErrno(path, errno);
  }
  if (S_ISDIR(st.st_mode)) throw os::FileErrorFromErrno(path, EISDIR);
  if (!S_ISREG(st.st_mode)) throw os::FileError(path, "not a regular file");
  // Without blocking, in case a device or a pipe took the name since: the fstat refuses it.
  const os::UniqueFd fd = os::OpenFile(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (::fstat(fd.Get(), &st) != 0) throw os::FileErrorFromErrno(path, errno);
  if (!S_ISREG(st.st_mode)) throw os::FileError(path, "not a regular file");
  std::string bytes;
  // The size is a hint only: the file may grow or shrink while it is read.
  bytes.reserve(static_cast<size_t>(st.st_size));
  uint8_t chunk[64 * 1024];
  for (;;) {
    const size_t got = os::ReadSome(fd.Get(), chunk, path);
    if (got == 0) return bytes;
    bytes.append(reinterpret_cast<const char*>(chunk), got);
  }
}

}  // namespace calcport::files
