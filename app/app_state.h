// The values that the main loop shares with its commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/port_options.h"
#include "link/link.h"
#include "platform/terminal/console.h"

namespace calcport::app {

struct AppState {
  AppState(terminal::Console& screenAndKeys, link::Link& theLink)
      : console(screenAndKeys), link(theLink) {}

  terminal::Console& console;
  link::Link& link;                // PortType, PortBase, UartMode, AbortFlag
  std::string TransferName;        // the file chosen in the browser, or the group name typed
  std::string StartDirectory;      // where "link.cfg" lives; set once at start-up
  uint8_t CommandKey = 0;          // the last key byte read at the main screen
  std::vector<std::string> LastResult;  // the last transfer's summary, under the function keys
  config::PortOptions ports;               // what stands behind each port, as the command line named it
};

}  // namespace calcport::app
