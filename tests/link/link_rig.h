// The program's end of a link for tests: headless console as the link host, an I/O bus with a
// real backend on the port, and a calculator end running beside it on its own thread.
#pragma once

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "link/link.h"
#include "platform/terminal/console.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/ports/io_bus.h"

namespace calcport::testing {

struct PcEnd {
  terminal::HeadlessTerminal terminal;
  terminal::Console console{terminal};
  ports::IoBus bus;
  link::ConsoleLinkHost<terminal::Console> host{console};
  link::Link link{bus, host};

  void PressKey() { terminal.Push(terminal::KeyEvent::Char('x')); }
};

// A safety net: a wait of the program's end that never ends still ends, after ten seconds, with
// a key the test does not expect.
class KeyWatchdog {
 public:
  explicit KeyWatchdog(PcEnd& pc)
      : thread_([&pc](std::stop_token stop) {
          std::mutex m;
          std::condition_variable_any cv;
          std::unique_lock lock(m);
          if (!cv.wait_for(lock, stop, std::chrono::seconds(10), [] { return false; }) &&
              !stop.stop_requested())
            pc.PressKey();
        }) {}

 private:
  std::jthread thread_;
};

// A fresh file name in a temporary directory that is removed afterwards.
class TempPath {
 public:
  explicit TempPath(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / "calcport-link-XXXXXX").string();
    dir_ = std::filesystem::path(::mkdtemp(pattern.data())) / "work";
    std::filesystem::create_directory(dir_);
    path_ = dir_ / name;
  }
  ~TempPath() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_.parent_path(), ignored);
  }
  TempPath(const TempPath&) = delete;
  TempPath& operator=(const TempPath&) = delete;

  std::string str() const { return path_.string(); }
  const std::filesystem::path& Dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path path_;
};

// Waits until `done` holds, at most `limit`; a test never hangs on the other thread.
template <typename Done>
bool Eventually(Done done, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

}  // namespace calcport::testing
