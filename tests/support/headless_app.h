// A headless program for tests: scripted keys, a screen to read, a port that records writes, and
// a temporary working directory that is left again afterwards.
#pragma once

#include <utility>
#include <vector>

#include "app/app_state.h"
#include "support/scratch_directory.h"
#include "link/link.h"
#include "platform/terminal/console.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/ports/port_io.h"

namespace calcport::testing {

// I/O ports with nothing attached: writes are recorded, reads give what the test set.
class RecordingPort : public ports::PortIo {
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

struct HeadlessApp {
  ScratchDirectory directory;
  terminal::HeadlessTerminal terminal;
  terminal::Console console{terminal};
  RecordingPort port;
  link::ConsoleLinkHost<terminal::Console> host{console};
  link::Link link{port, host};
  app::AppState state{console, link};

  terminal::TextScreen& Screen() { return console.Screen(); }
};

}  // namespace calcport::testing
