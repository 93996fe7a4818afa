// The full-screen file browser from which Send and Convert take their file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/console.h"

namespace calcport::browser {

enum BrowserMode : uint8_t { kSendMode = 0, kConvertMode = 1 };

// Lets the user walk the directories and pick a file. Returns the bare name of the chosen file
// (its directory is then the current one), or an empty string when the user leaves with Esc.
// A directory that cannot be entered or listed, and a deletion that leaves something behind,
// throw os::FileError for the caller's error window.
// The highlight starts on the entry named `highlight` when the listing has one (the file just
// sent), else on the first entry. A `note` (how the last send went) stands on row 25 until the
// first key; then that row shows the highlighted name in full.
std::string BrowseFiles(terminal::Console& console, BrowserMode mode,
                        std::string_view highlight = {}, std::string_view note = {});

}  // namespace calcport::browser
