// Fuzzes the key decoder the way the terminal drives it: every key it finds took bytes, every
// truncated prefix of a key's sequence waits for more, and every key's text form parses back.
#include <cstdlib>
#include <span>
#include <string_view>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/keys.h"

namespace {

using calcport::terminal::DecodedKey;

void CheckTextForm(const calcport::terminal::KeyEvent& key) {
  if (calcport::terminal::ParseKeyText(calcport::terminal::KeyText(key)) != key) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calcport::terminal;
  // Any text may be offered as a key's name; what parses has a text form of its own.
  if (const auto parsed = ParseKeyText({reinterpret_cast<const char*>(data), size}))
    CheckTextForm(*parsed);

  std::span<const uint8_t> bytes(data, size);
  while (!bytes.empty()) {
    if (bytes[0] != 0x1B) {  // a byte that starts no sequence is typed as it is
      bytes = bytes.subspan(1);
      continue;
    }
    DecodedKey decoded = DecodeKeySequence(bytes);
    if (decoded.status == DecodedKey::kNeedMore) {  // no further byte comes
      decoded = ResolveIncomplete(bytes);
      if (decoded.status == DecodedKey::kNeedMore) std::abort();
    }
    if (decoded.length == 0 || decoded.length > bytes.size()) std::abort();
    if (decoded.status == DecodedKey::kKey) {
      if (decoded.event.key == Key::None) std::abort();
      CheckTextForm(decoded.event);
      // A key is never found in fewer bytes than its sequence: every shorter prefix waits.
      for (size_t n = 1; n < decoded.length; ++n)
        if (DecodeKeySequence(bytes.first(n)).status != DecodedKey::kNeedMore) std::abort();
    }
    bytes = bytes.subspan(decoded.length);
  }
  return 0;
}
