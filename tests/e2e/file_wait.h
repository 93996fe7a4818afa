// Waiting, in an end-to-end test, for the files the program writes.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/bytes.h"

namespace calcport::e2e {

// True once every file exists in `directory` with exactly its bytes; false when `timeout` has
// passed first.
inline bool FilesBecome(const std::filesystem::path& directory,
                        const std::vector<std::pair<std::string, testing::Bytes>>& files,
                        std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    bool all = true;
    for (const auto& [name, bytes] : files)
      all = all && std::filesystem::exists(directory / name) &&
            testing::ReadAll((directory / name).string()) == bytes;
    if (all) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace calcport::e2e
