// Receiving every variable that the calculator sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/link.h"
#include "platform/terminal/console.h"

namespace calcport::receive {

// What a receive tells besides link.AbortFlag.
struct ReceiveResult {
  // The machine id of a first packet from none of the three models (another machine, or noise on
  // the line): nothing was answered or stored, and AbortFlag is not set.
  std::optional<uint8_t> unknownMachineId;
  // A group cut short leaves the group file as it was and keeps what arrived under another
  // name, given here (empty otherwise).
  std::string keptPartFile;
};

// Runs one receive exchange; stores into one group file named groupName or one file per
// variable. A failed transfer sets link.AbortFlag.
ReceiveResult ReceiveVariables(link::Link& link, terminal::Console& console,
                               const std::string& groupName, bool toGroupFile);

// The directory the received files go to: the current one, or the one that a group name with
// a path names.
std::string StoreDirectory(const std::string& groupName, bool toGroupFile);

}  // namespace calcport::receive
