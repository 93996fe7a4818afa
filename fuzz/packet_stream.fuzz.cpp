// Fuzzes the stored-block reader of packet-stream files, with a guard behind the buffer, and the
// reader of a whole stream, which never holds more than the bound on a file's variables.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "formats/damaged_file.h"
#include "formats/packet_stream.h"
#include "fuzz_input.h"
#include "platform/os/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calcport;
  constexpr size_t kGuard = 64;
  static std::vector<uint8_t> buffer(formats::kMaxStreamBlock + kGuard);
  std::fill(buffer.end() - kGuard, buffer.end(), 0xA5);
  files::ByteFile file = fuzz::OpenInput(data, size);
  try {
    const std::span<uint8_t> block(buffer.data(), formats::kMaxStreamBlock);
    while (!file.AtEnd())
      if (formats::ReadStreamBlock(file, block) > formats::kMaxStreamBlock) std::abort();
  } catch (const os::FileError&) {
  }
  if (!std::all_of(buffer.end() - kGuard, buffer.end(), [](uint8_t b) { return b == 0xA5; }))
    std::abort();

  files::ByteFile whole = fuzz::OpenInput(data, size);
  try {
    size_t held = 0;
    for (const auto& stored : formats::ReadPacketStream(whole)) held += 2 + stored.size();
    if (held > size || held > formats::kMaxFileVariableData) std::abort();
  } catch (const os::FileError&) {
  }
  return 0;
}
