// "link.cfg": the port and cable kept between runs, in the start directory.
#pragma once

#include <string>

#include "link/link.h"

namespace calcport::config {

inline constexpr const char* kConfigurationFile = "link.cfg";

// Reads "link.cfg" in the current directory into UartMode and PortType; a missing file gives the
// defaults (0 and 1). One that is not a regular file, cannot be read or is shorter than two bytes
// throws os::FileError, the defaults set.
void LoadConfiguration(link::Link& link);

// Where SaveConfiguration writes: "link.cfg" in `startDirectory`.
std::string ConfigurationPath(const std::string& startDirectory);

// Writes "link.cfg" in `startDirectory`, replacing whatever stands at that name (a symbolic link
// included, never what it points to). Failures throw os::FileError.
void SaveConfiguration(const link::Link& link, const std::string& startDirectory);

}  // namespace calcport::config
