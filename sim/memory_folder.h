// A calculator's memory kept in a folder, one file per variable, so that a user or a test sees
// what the simulated calculator received and can give it variables to send.
//
// File name: the variable name with every byte outside A-Z, a-z, 0-9, "_" and "-" written as
// "%XX" (two upper-case hex digits), then "." and the type code as two hex digits, then ".var";
// e.g. PROG1.12.var, main%5Cprog.12.var. The file holds the contents bytes unchanged. The mapping
// is reversible and no name can lead outside the folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sim/model.h"

namespace calcport::sim {

std::string MemoryFileName(const Variable& variable);
// The name and type of a memory file name; nullopt for names that are not memory files.
std::optional<Variable> ParseMemoryFileName(const std::string& fileName);

// Writes (or replaces) the variable's file. Throws os::FileError.
void WriteMemoryFile(const std::filesystem::path& folder, const Variable& variable);
// Every memory file in the folder, in name order; other files are ignored. Throws FileError.
std::vector<Variable> LoadMemoryFolder(const std::filesystem::path& folder);

}  // namespace calcport::sim
