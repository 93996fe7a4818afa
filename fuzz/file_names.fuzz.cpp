// Fuzzes the mapping of variable names to file names: safe, one to one, and reversible.
#include <cstdlib>
#include <string>

#include "formats/file_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calcport::formats;
  if (size > 255) return 0;  // names are at most 255 bytes
  const std::string name(reinterpret_cast<const char*>(data), size);
  const std::string file = FileNameForVariable(name);
  if (file.empty() || file.size() > kMaxVariableFileName || file == "." || file == "..") std::abort();
  for (char c : file) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '/' || b < 0x20 || b >= 0x7F) std::abort();
  }
  const auto back = VariableForFileName(file);
  if (back ? *back != name : file.find("%~") == std::string::npos) std::abort();
  // Any string at all is either refused or names the variable that maps back onto it (or the
  // variable whose repeat it is).
  if (const auto other = VariableForFileName(name);
      other && FileNameForVariable(*other) != name &&
      !name.starts_with(FileNameForVariable(*other) + "~"))
    std::abort();
  return 0;
}
