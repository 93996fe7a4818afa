// A headless program for tests: scripted keys, a screen to read, a port that records writes, and
// a temporary working directory that is left again afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "link/link.h"
#include "platform/console.h"
#include "platform/headless_terminal.h"
#include "platform/port_io.h"

namespace calcport::testing {

// I/O ports with nothing attached: writes are recorded, reads give what the test set.
class RecordingPort : public platform::PortIo {
 public:
  uint8_t In(uint16_t address) override {
    reads.push_back(address);
    return readValue;
  }
  void Out(uint16_t address, uint8_t value) override { writes.emplace_back(address, value); }

  uint8_t readValue = 0xFF;
  std::vector<uint16_t> reads;
  std::vector<std::pair<uint16_t, uint8_t>> writes;
};

// A fresh temporary directory made current for the life of the object.
class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "calcport-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

struct HeadlessApp {
  ScratchDirectory directory;
  platform::HeadlessTerminal terminal;
  platform::Console console{terminal};
  RecordingPort port;
  link::Link link{port, console};
  app::AppState state{console, link};

  platform::TextScreen& Screen() { return console.Screen(); }
};

}  // namespace calcport::testing
