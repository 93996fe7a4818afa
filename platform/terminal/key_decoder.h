// Decoding of the escape sequences that xterm-like terminals and the Linux console send for keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/keys.h"

namespace calcport::terminal {

struct DecodedKey {
  enum Status : uint8_t {
    kKey,       // `event` is the key; it took the first `length` bytes
    kNeedMore,  // the bytes are a prefix of a key sequence: wait for more (or give up: see below)
    kUnknown,   // a well-formed sequence of `length` bytes that names no key: drop it
    kPasteStart,  // ESC [ 200 ~: pasted text follows, up to kPasteEnd
    kPasteEnd,    // ESC [ 201 ~
  };
  Status status = kNeedMore;
  KeyEvent event{};
  size_t length = 0;
};

// Decodes the key sequence at the start of `bytes`, which starts with ESC (0x1B). ESC followed by
// a printable character or Enter/Backspace is that key with Alt; ESC followed by ESC is the Esc
// key alone. Every proper prefix of a key sequence is kNeedMore, never a wrong key.
DecodedKey DecodeKeySequence(std::span<const uint8_t> bytes);

// What a sequence still waiting for its end means when no further byte comes: ESC alone is the
// Esc key, "ESC [" and "ESC O" are Alt+[ and Alt+O, a longer unfinished sequence is dropped
// (kUnknown). `bytes` must be a kNeedMore prefix.
DecodedKey ResolveIncomplete(std::span<const uint8_t> bytes);

// The end of a bracketed paste, which the terminal sends after the pasted text.
inline constexpr std::string_view kPasteEndSequence = "\x1b[201~";
// Turns the terminal's bracketed paste on and off.
inline constexpr std::string_view kBracketedPasteOn = "\x1b[?2004h";
inline constexpr std::string_view kBracketedPasteOff = "\x1b[?2004l";

// The bytes of a paste as the program keeps text: CP437 bytes from the characters the terminal
// sent (`ToCp437` gives none for a character the code page lacks: '?' stands in), each line
// break (CR LF, a lone CR or LF) as CR LF, and other control characters left out.
std::string PastedText(const std::u32string& characters);

// Modifiers in xterm's numbering of the parameter ("1;5" is Ctrl): value - 1 holds shift (1),
// alt (2) and ctrl (4).
uint8_t XtermModifiers(int parameter);

// Every sequence that xterm sends for the function and cursor keys with Shift, Ctrl and Alt in all
// combinations (and the plain ones in both cursor-key modes): for teaching a terminal description
// that lacks them.
struct KeySequence {
  std::string bytes;
  KeyEvent event;
};
std::vector<KeySequence> XtermKeySequences();

}  // namespace calcport::terminal
