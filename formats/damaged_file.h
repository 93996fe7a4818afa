// What makes a calculator file damaged beyond its own layout: the bounds on the variables and
// the variable data a whole file may hold, and the error that refuses such a file.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/errors.h"

namespace calcport::formats {

// No calculator of the three holds this much variable data, so a file whose variables together
// hold more is damaged (a table of entries pointing at one block again and again, a zero-filled
// file read as endless empty variables). Well above the 64 KiB of a TI-85 group.
inline constexpr size_t kMaxFileVariableData = size_t{4} << 20;

// No calculator of the three holds more than a few thousand variables (a TI-85 file, at most
// 65535 bytes of entries of at least 8 bytes, holds 8191); the entry count of an indexed TI-92
// file is a 16-bit field. A file that yields more, a zero-filled record file read as millions of
// empty records, is damaged, and is refused once it passes the bound: what the readers hold of
// it stays within a few megabytes whatever the file's size.
inline constexpr size_t kMaxFileVariables = 65535;

// The FileError of a file that cannot be what its extension says. The reason is kept short
// enough for one line of the error window.
inline os::FileError DamagedFile(const std::string& path, const std::string& what) {
  return os::FileError(path, "damaged file: " + what);
}

// The FileError of a file that is whole but that no calculator would take: a variable too large
// for the link's packets, or no variable at all. Its reason is one or more sentences, which a
// notice shows one a line and a message one after another.
class RefusedFile : public os::FileError {
 public:
  RefusedFile(const std::string& path, std::vector<std::string> lines)
      : os::FileError(path, Joined(lines)), lines_(std::move(lines)) {}
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  static std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
    return text;
  }

  std::vector<std::string> lines_;
};

// Counts the variables and the variable data read from one file; fails once either passes its
// bound.
class DataBudget {
 public:
  void Take(const std::string& path, size_t bytes) {
    used_ += bytes;
    if (used_ > kMaxFileVariableData)
      throw DamagedFile(path, "more than " + std::to_string(kMaxFileVariableData) +
                                  " bytes of variables");
  }

  // One more variable of `bytes` bytes.
  void TakeVariable(const std::string& path, size_t bytes) {
    if (++variables_ > kMaxFileVariables)
      throw DamagedFile(path, "more than " + std::to_string(kMaxFileVariables) + " variables");
    Take(path, bytes);
  }

 private:
  size_t used_ = 0;
  size_t variables_ = 0;
};

}  // namespace calcport::formats
