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

bool ReadWholeFileThrough(const std::string& path,
                          const std::function<void(size_t size, const ReadSome& read)>& take) {
  struct stat st;
  // Checking before the open keeps a device or pipe from being opened at all. Only ENOENT, which a
  // dangling symbolic link gives too, counts as no file; EACCES or ENOTDIR throws.
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    throw os::FileErrorFromErrno(path, errno);
  }
  if (S_ISDIR(st.st_mode)) throw os::FileErrorFromErrno(path, EISDIR);
  if (!S_ISREG(st.st_mode)) throw os::FileError(path, "not a regular file");
  // Without blocking, in case a device or a pipe took the name since: the fstat refuses it.
  const os::UniqueFd fd = os::OpenFile(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  // Judges the object actually opened, whatever the name meant at the stat above, and refreshes
  // the size handed to `take`.
  if (::fstat(fd.Get(), &st) != 0) throw os::FileErrorFromErrno(path, errno);
  if (!S_ISREG(st.st_mode)) throw os::FileError(path, "not a regular file");
  // The reader borrows `fd` and `path` by reference, so it must not be kept after `take` returns.
  take(static_cast<size_t>(st.st_size), [&](char* into, size_t room) {
    return os::ReadSome(fd.Get(), {reinterpret_cast<uint8_t*>(into), room}, path);
  });
  return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::string bytes;
  const bool found = ReadWholeFileThrough(path, [&](size_t size, const ReadSome& read) {
    // Saves regrowth only; the loop stops at a read of 0, not at `size`. A steady file of 100,000
    // bytes typically arrives as 65,536, then 34,464, then 0.
    bytes.reserve(size);
    char chunk[64 * 1024];
    while (const size_t got = read(chunk, sizeof chunk)) bytes.append(chunk, got);
  });
  if (!found) return std::nullopt;
  return bytes;
}

}  // namespace calcport::files
