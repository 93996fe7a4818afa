// Fuzzes the reader of the indexed TI-92 layout.
#include <cstdlib>

#include "formats/ti68k_file.h"
#include "fuzz_input.h"
#include "platform/os/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calcport;
  files::ByteFile file = fuzz::OpenInput(data, size);
  try {
    // Constructed inside the try, so a FileError thrown here would also count as a normal end.
    formats::Ti68kFileReader reader(file);
    while (auto variable = reader.Next()) {
      if (variable->name.empty() || variable->name.size() > 8) std::abort();
      if (variable->typeCode == formats::kTi92FolderType) std::abort();
      // Each variable is bounded alone, with no running sum: from a 100-byte input, 94 content
      // bytes pass and 95 abort.
      if (variable->contents.size() + 6 > size) std::abort();
    }
  } catch (const os::FileError&) {
  }
  return 0;
}
