// "link.cfg": the port and cable kept between runs, in the start directory.
#pragma once

#include "app/app_state.h"

namespace calcport::app {

inline constexpr const char* kConfigurationFile = "link.cfg";

// Reads "link.cfg" in the current directory into UartMode and PortType; a file that cannot be
// opened gives the defaults (0 and 1). A file shorter than two bytes throws os::FileError.
void LoadConfiguration(AppState& state);

// Writes "link.cfg" in StartDirectory and returns to the current directory.
// Failures throw os::FileError.
void SaveConfiguration(AppState& state);

}  // namespace calcport::app
