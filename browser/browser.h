// The full-screen file browser from which Send and Convert take their file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/terminal/console.h"

namespace calcport::browser {

enum BrowserMode : uint8_t { kSendMode = 0, kConvertMode = 1 };

// Lets the user walk the directories and pick a file. Returns the bare name of the chosen file
// (its directory is then the current one), or an empty string when the user leaves with Esc.
// A directory that cannot be entered or listed, and a deletion that leaves something behind,
// throw os::FileError for the caller's error window.
std::string BrowseFiles(terminal::Console& console, BrowserMode mode);

}  // namespace calcport::browser
