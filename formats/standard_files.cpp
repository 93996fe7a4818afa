// The model of a file name, the refusals of backups and flash objects, and whole-file writing.
#include "formats/standard_files.h"

#include <algorithm>

#include "formats/file_names.h"
#include "formats/z80_names.h"
#include "platform/files/directory.h"
#include "platform/files/replaced_file.h"

namespace calcport::formats {

// An empty name counts as zeros alone too, since there is no byte to contradict it.
bool OnlyZeros(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c == 0; });
}

const packet::ModelInfo* ModelOfFileName(std::string_view fileName) {
  return packet::ModelOfExtension(files::SplitPath(fileName).extension);
}

// The name is spelled first and escaped second, and VariableOfFileName undoes the two steps in the
// opposite order. The extension joins last, outside the length limit that FileNameForVariable
// keeps: 251 bytes and a four-character extension make 255.
std::optional<std::string> StandardFileName(const packet::ModelInfo& model, uint8_t type,
                                            std::string_view name) {
  const auto extension = packet::VariableExtension(model, type);
  if (!extension) return std::nullopt;
  return FileNameForVariable(SpelledName(model, type, name)) + std::string(*extension);
}

std::optional<std::string> VariableOfFileName(const packet::ModelInfo& model, uint8_t type,
                                              std::string_view base) {
  const auto spelled = VariableForFileName(base);
  // A shortened file name ends here: its hash cannot give the variable name back.
  if (!spelled) return std::nullopt;
  return TokenizedName(model, type, *spelled);
}

bool NamesBackupOrFlash(const packet::ModelInfo& model, char letter) {
  const char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
  // A type code of 0 in the model table means that the model has no such object, so the same
  // letter can be refused for one model and let through for another. 'B' is folded to 'b' first.
  if (lower == 'b') return model.backupType != 0;
  return model.firstFlashType != 0 && (lower == 'k' || lower == 'u' || lower == 'q');
}

// Returns the exception instead of throwing it, so each caller needs its own throw. Every class
// but kBackup gets the flash wording, so callers pass only kBackup or kFlash.
RefusedFile NotAVariable(const std::string& path, const packet::ModelInfo& model,
                         packet::TypeClass what) {
  const std::string thing = what == packet::TypeClass::kBackup
                                ? "a " + std::string(model.name) + " memory backup"
                                : "a " + std::string(model.name) +
                                      " flash object (an application, operating system or "
                                      "certificate)";
  return RefusedFile(path, {"The file holds " + thing + ".",
                            "Calcport moves variables only: that travels by another exchange."});
}

void RefuseBackupOrFlash(const std::string& path, const packet::ModelInfo& model, uint8_t code) {
  const packet::TypeClass what = packet::ClassOfType(model, code);
  if (what == packet::TypeClass::kBackup || what == packet::TypeClass::kFlash)
    throw NotAVariable(path, model, what);
}

void CheckSignature(const std::string& path, const packet::ModelInfo& model,
                    std::span<const uint8_t> signature) {
  const std::string_view found(reinterpret_cast<const char*>(signature.data()), signature.size());
  if (found == model.signature) return;
  // Tested before the general failure, so that an intact flash file is reported as one that cannot
  // be transferred and not as damaged.
  if (found == "**TIFL**") throw NotAVariable(path, model, packet::TypeClass::kFlash);
  throw DamagedFile(path, "not a " + std::string(model.name) + " file (its signature is not " +
                              model.signature + ")");
}

void WriteWholeFile(const std::string& path, std::span<const uint8_t> bytes) {
  files::ReplacedFile file(path);
  file.File().Write(bytes);
  // Reached only when the write has succeeded; if it throws, the old contents of the path stay.
  file.Commit();
}

}  // namespace calcport::formats
