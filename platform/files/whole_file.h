// Reading a file whole, for the texts the editor opens.
#pragma once

#include <optional>
#include <string>

namespace calcport::files {

// The bytes of the regular file at `path` (a symbolic link is followed), or nothing when no
// file is there. Throws FileError when it cannot be read, and for anything but a regular file
// (a directory; a device, pipe or socket, whose open or read could block or never end). A file
// too large for memory throws std::bad_alloc, and nothing is kept of it.
std::optional<std::string> ReadWholeFile(const std::string& path);

}  // namespace calcport::files
