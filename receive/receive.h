// Receiving every variable that the calculator sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "link/link.h"
#include "platform/files/replaced_file.h"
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
// variable. A failed transfer sets link.AbortFlag. An earlier file at a name the receive writes
// is kept under its KeptName unless `earlier` says to replace it; the observer hears of each one
// kept. An earlier file that cannot be kept stops the receive with a FileError before the
// calculator hears that the variable arrived, and stays as it was.
ReceiveResult ReceiveVariables(link::Link& link, terminal::Console& console,
                               const std::string& groupName, bool toGroupFile,
                               files::Earlier earlier = files::Earlier::kKept);

// The directory the received files go to: the current one, or the one that a group name with
// a path names.
std::string StoreDirectory(const std::string& groupName, bool toGroupFile);

}  // namespace calcport::receive
