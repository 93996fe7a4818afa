// The program's name and version, as the exit screen and --version show them.
#pragma once

namespace calcport::config {

inline constexpr const char* kProgramName = "Calcport 82/85/92";
inline constexpr const char* kVersionLine = "Version 1.2 (03/96)";

}  // namespace calcport::config
