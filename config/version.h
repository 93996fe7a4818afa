// The program's name and version, as the exit screen and --version show them.
#pragma once

namespace calcport::config {

// The release, as the build names it (the project's version in CMakeLists.txt, which the package
// carries too).
inline constexpr const char* kVersion = CALCPORT_VERSION;
inline constexpr const char* kProgramName = "Calcport 82/85/92";
inline constexpr const char* kVersionLine = "Version 1.2 (03/96)";

}  // namespace calcport::config
