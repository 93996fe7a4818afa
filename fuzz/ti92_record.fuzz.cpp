// Fuzzes the reader of the record TI-92 layout.
#include <cstdlib>

#include "formats/ti92_file.h"
#include "fuzz_input.h"
#include "platform/os/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calcport;
  files::ByteFile file = fuzz::OpenInput(data, size);
  try {
    formats::Ti92RecordReader reader(file);
    // The total starts at 58 and grows by at least 5 per variable, so an input under 63 bytes must
    // yield none; a one-byte name with 10 content bytes needs 74.
    size_t consumed = 58;
    while (auto variable = reader.Next()) {
      consumed += 5 + variable->name.size() + variable->contents.size();
      if (consumed > size) std::abort();
    }
  } catch (const os::FileError&) {
  }
  return 0;
}
