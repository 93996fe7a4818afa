// Reading a file whole, for the texts the editor opens.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace calcport::files {

// The bytes of the regular file at `path` (a symbolic link is followed), or nothing when no
// file is there. Throws FileError when it cannot be read, and for anything but a regular file
// (a directory; a device, pipe or socket, whose open or read could block or never end). A file
// too large for memory throws std::bad_alloc, and nothing is kept of it.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Reads the next bytes of the open file into `room` bytes at `into`; 0 at its end.
using ReadSome = std::function<size_t(char* into, size_t room)>;

// The same file handed to `take` with its size (a hint only: the file may grow or shrink while it
// is read) and a reader, so that a caller can read it straight into memory of its own and never
// hold it twice. False when no file is there; the same errors as ReadWholeFile.
bool ReadWholeFileThrough(const std::string& path,
                          const std::function<void(size_t size, const ReadSome& read)>& take);

}  // namespace calcport::files
