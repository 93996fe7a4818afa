// What the standard variable files of every model share: the model a file is for by its
// extension, the refusal of what a variable transfer cannot carry, and writing a file whole.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/damaged_file.h"
#include "packet/models.h"

namespace calcport::formats {

// The 42 bytes (Z80) or 40 bytes (68k) of comment in the files written here.
inline constexpr std::string_view kStandardFileComment = "Written by Calcport";

// Whether a name is zero bytes alone: in a zero-filled name field it would be no name at all,
// so no file is written with it.
bool OnlyZeros(std::string_view name);

// The model of a standard file by its name's extension (".8xp": the TI-83 Plus), letter case
// ignored; nullptr for any other name.
const packet::ModelInfo* ModelOfFileName(std::string_view fileName);

// The name of a single-variable file for a variable of the model, without its repeat suffix:
// the name as its users spell it (formats/z80_names), made safe (formats/file_names), then the
// type's extension; nothing for a type of no single file. Group files are named by the user.
std::optional<std::string> StandardFileName(const packet::ModelInfo& model, uint8_t type,
                                            std::string_view name);

// The variable that a file name without its extension stands for, as a variable of the type:
// the way back of StandardFileName; nothing when the name is not one that it makes.
std::optional<std::string> VariableOfFileName(const packet::ModelInfo& model, uint8_t type,
                                              std::string_view base);

// Whether the extension's letter names something that no variable transfer carries: a backup
// ('b') or a flash object (application 'k', operating system 'u', certificate 'q').
bool NamesBackupOrFlash(const packet::ModelInfo& model, char letter);

// The refusal of a file that holds a backup or a flash object of the model.
RefusedFile NotAVariable(const std::string& path, const packet::ModelInfo& model,
                         packet::TypeClass what);

// The refusal of a type code of a backup or a flash object met in a variable file; nothing
// happens for a code of any other class.
void RefuseBackupOrFlash(const std::string& path, const packet::ModelInfo& model, uint8_t code);

// Checks the first 8 bytes of a file of the model: a flash file ("**TIFL**") is refused with
// NotAVariable, and any other signature than the model's is a damaged file.
void CheckSignature(const std::string& path, const packet::ModelInfo& model,
                    std::span<const uint8_t> signature);

// Puts the bytes at `path` as a whole new file: the name holds what it held until they are all
// written, and then them. Throws FileError.
void WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace calcport::formats
