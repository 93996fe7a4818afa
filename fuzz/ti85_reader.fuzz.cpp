// Fuzzes the TI-85 file walk: any input ends in entries or a FileError.
#include <cstdlib>

#include "formats/ti85_reader.h"
#include "fuzz_input.h"
#include "platform/os/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calcport;
  files::ByteFile file = fuzz::OpenInput(data, size);
  try {
    formats::Ti85Reader reader(file);
    size_t consumed = 0;
    while (auto entry = reader.Next()) {
      consumed += 8 + entry->name.size() + entry->data.size();
      if (consumed > size) std::abort();  // more than the file holds
    }
  } catch (const os::FileError&) {
  }
  return 0;
}
