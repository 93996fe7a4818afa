// Temporary directories, whole-file reads and writes and hex byte strings for the file tests.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/errors.h"
#include "support/bytes.h"

namespace calcport::testing_files {

using testing::Bytes;

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "calcport-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // Files go in a folder nested in the temporary one, never directly in /tmp's child.
    path_ = std::filesystem::path(pattern) / "work";
    std::filesystem::create_directory(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_.parent_path(), ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string File(std::string_view name) const { return (path_ / std::string(name)).string(); }

 private:
  std::filesystem::path path_;
};

// Expects reading to fail with a FileError whose message holds `reason`.
template <typename Read>
void ExpectFileError(Read&& read, std::string_view what, std::string_view reason) {
  try {
    read();
    ADD_FAILURE() << what << ": read";
  } catch (const os::FileError& error) {
    EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << what << ": " << error.what();
  }
}

// Expects every file cut short of `whole` to fail with FileError, never to read past its end.
template <typename Read>
void ExpectEveryTruncationFails(const testing::Bytes& whole, Read&& read) {
  for (size_t length = 0; length < whole.size(); ++length)
    EXPECT_THROW(read(testing::Bytes(whole.begin(), whole.begin() + static_cast<long>(length))), os::FileError)
        << length;
}

using testing::Concat;
using testing::Hex;
using testing::ReadAll;
using testing::Text;
using testing::ToHex;
using testing::WriteAll;

}  // namespace calcport::testing_files
