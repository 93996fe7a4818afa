// What makes a calculator file damaged beyond its own layout: the bound on the variable data a
// whole file may hold, and the error that refuses such a file.
#pragma once

#include <cstddef>
#include <string>

#include "platform/os/errors.h"

namespace calcport::formats {

// No calculator of the three holds this much variable data, so a file whose variables together
// hold more is damaged (a table of entries pointing at one block again and again, a zero-filled
// file read as endless empty variables). Well above the 64 KiB of a TI-85 group.
inline constexpr size_t kMaxFileVariableData = size_t{4} << 20;

// The FileError of a file that cannot be what its extension says. The reason is kept short
// enough for one line of the error window.
inline os::FileError DamagedFile(const std::string& path, const std::string& what) {
  return os::FileError(path, "damaged file: " + what);
}

// Counts the variable data read from one file; fails once it passes kMaxFileVariableData.
class DataBudget {
 public:
  void Take(const std::string& path, size_t bytes) {
    used_ += bytes;
    if (used_ > kMaxFileVariableData)
      throw DamagedFile(path, "more than " + std::to_string(kMaxFileVariableData) +
                                  " bytes of variables");
  }

 private:
  size_t used_ = 0;
};

}  // namespace calcport::formats
