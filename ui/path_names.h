// Directory paths and names as the file and directory dialogs show and order them.
#pragma once

#include <filesystem>
#include <string>

namespace calcport::ui {

// The path made absolute and plain (no "..", no trailing "/", links to directories resolved
// where they exist), as the dialogs show it.
std::string NormalPath(const std::filesystem::path& path);

// Names in the order the dialogs list them: by their bytes, letters without regard to case.
bool LessIgnoringCase(const std::string& a, const std::string& b);

}  // namespace calcport::ui
