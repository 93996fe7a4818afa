// Receiving every variable that the calculator sends.
#pragma once

#include <string>

#include "link/link.h"
#include "platform/terminal/console.h"

namespace calcport::receive {

// Runs one receive exchange; stores into one group file named groupName or one file per
// variable. The outcome is told by link.AbortFlag. A group cut short leaves the group file as
// it was and keeps what arrived under another name, which is returned (else the result is
// empty).
std::string ReceiveVariables(link::Link& link, terminal::Console& console,
                             const std::string& groupName, bool toGroupFile);

// The directory the received files go to: the current one, or the one that a group name with
// a path names.
std::string StoreDirectory(const std::string& groupName, bool toGroupFile);

}  // namespace calcport::receive
