// Sending a file of any supported kind to the calculator.
#pragma once

#include <string>

#include "link/link.h"
#include "platform/terminal/console.h"

namespace calcport::send {

// Sends the named file; the outcome is told by link.AbortFlag alone.
void SendFile(link::Link& link, terminal::Console& console, const std::string& name);

}  // namespace calcport::send
