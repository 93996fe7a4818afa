// Converting TI-92 files and text files into packet-stream files.
#pragma once

#include <string>

#include "platform/terminal/console.h"

namespace calcport::convert {

void ConvertFile(terminal::Console& console, const std::string& name);

// The question asked before an existing output file is replaced; only "y" replaces it.
std::string ReplaceQuestion(const std::string& output);

}  // namespace calcport::convert
