// Converting TI-92 files and text files into packet-stream files.
#pragma once

#include <string>

#include "platform/terminal/console.h"

namespace calcport::convert {

void ConvertFile(terminal::Console& console, const std::string& name);

}  // namespace calcport::convert
