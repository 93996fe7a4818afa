// Fuzzes the text-file encoder: every input gives a well-framed text variable.
#include <cstdlib>

#include "formats/text_variable.h"
#include "fuzz_input.h"
#include "platform/os/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calcport;
  files::ByteFile file = fuzz::OpenInput(data, size);
  const formats::Ti92Variable variable = formats::EncodeTextFile(file, "t");
  const auto& contents = variable.contents;
  if (variable.typeCode != formats::kTi92TextType || contents.size() < 5) std::abort();
  const size_t textLength = contents.size() - 5;
  // Every input byte gives at most two text bytes (a carriage return gives 0D 20).
  if (textLength > 2 * size) std::abort();
  if ((contents[0] << 8 | contents[1]) != static_cast<int>((textLength + 1) & 0xFFFF)) std::abort();
  if (contents[2] != 0x20 || contents[contents.size() - 2] != 0 || contents.back() != 0xE0)
    std::abort();
  return 0;
}
