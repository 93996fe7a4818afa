// A browser under test: a fresh current directory to build trees in, a scripted console.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "browser/browser.h"
#include "platform/terminal/console.h"
#include "platform/terminal/headless_terminal.h"
#include "support/scratch_directory.h"

namespace calcport::browser {

namespace fs = std::filesystem;

inline void MakeFile(const fs::path& path, size_t size = 0) {
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// A scripted terminal that lets the test act just before a key is handed over.
class HookedTerminal : public terminal::HeadlessTerminal {
 public:
  std::function<void(const terminal::KeyEvent&)> beforeKey;

  bool NextEvent(terminal::InputEvent& event, int timeoutMs) override {
    if (!HeadlessTerminal::NextEvent(event, timeoutMs)) return false;
    const auto* key = std::get_if<terminal::KeyEvent>(&event);
    if (beforeKey && key) beforeKey(*key);
    return true;
  }
};

struct BrowserTest : ::testing::Test {
  testing::ScratchDirectory scratch;
  HookedTerminal terminal;
  terminal::Console console{terminal};
  terminal::TextScreen& screen = console.Screen();

  // Runs the browser on the scripted keys; false when it waited for a key the script lacks
  // (the screen then shows what the browser drew last).
  bool Browse(BrowserMode mode, std::string& chosen) {
    try {
      chosen = BrowseFiles(console, mode);
      return true;
    } catch (const terminal::ScriptExhausted&) {
      return false;
    }
  }
  bool Browse(BrowserMode mode = kSendMode) {
    std::string ignored;
    return Browse(mode, ignored);
  }

  // Keys that become pending one at a time, each when the browser waits for a key: the
  // browser's dropping of pending keys does not reach them.
  void Later(terminal::Key key) { terminal.PushAfterPolls(kFar, terminal::KeyEvent::Of(key)); }
  void Later(std::string_view bytes) {
    for (char c : bytes) {
      const auto b = static_cast<uint8_t>(c);
      if (b == 0x0D) Later(terminal::Key::Enter);
      else if (b == 0x1B) Later(terminal::Key::Esc);
      else terminal.PushAfterPolls(kFar, terminal::KeyEvent::Char(b));
    }
  }
  static constexpr uint64_t kFar = uint64_t{1} << 40;

  // The first 12 columns of a list row: display name, space, display extension.
  std::string NameOnRow(int row) const { return screen.RowText(row).substr(0, 12); }
  // The screen row drawn in white, 0 if none.
  int HighlightedRow() const {
    int found = 0;
    for (int row = 2; row <= 24; ++row)
      if (screen.At(1, row).Foreground() == 15 && screen.RowTrimmed(row) != "") {
        EXPECT_EQ(found, 0) << "two rows highlighted";
        found = row;
      }
    return found;
  }
};

}  // namespace calcport::browser
