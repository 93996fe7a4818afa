// The in-memory file behind every fuzz input.
#include "fuzz_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace calcport::fuzz {

files::ByteFile OpenInput(const uint8_t* data, size_t size) {
  static const int fd = memfd_create("calcport-fuzz-input", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, 0) != 0) std::abort();
  for (size_t done = 0; done < size;) {
    const ssize_t put = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (put <= 0) std::abort();
    done += static_cast<size_t>(put);
  }
  // A fresh open of the descriptor has its own offset, at the start.
  return files::ByteFile::OpenForReading("/proc/self/fd/" + std::to_string(fd));
}

}  // namespace calcport::fuzz
