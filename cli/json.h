// JSON text for the commands' machine-readable output (info --json, send --json, receive --json).
#pragma once

#include <string>
#include <string_view>

namespace calcport::cli::json {

// The version of the JSON the commands write, in the "format" member of every object a script
// reads. It changes when a member changes its meaning or goes away, not when one is added.
inline constexpr int kFormat = 1;

// A variable name (the calculator's own character codes, not UTF-8) or a message, as a JSON
// string: quotes and backslashes escaped, every byte outside printable ASCII written as \u00XX,
// so that the string's code points are the bytes themselves.
std::string Bytes(std::string_view bytes);

// A file path as a JSON string. Well-formed UTF-8 stands as it is, so that a script can open the
// file by it (control characters, C1 included, escaped as \u00XX); each byte that is not part of
// a well-formed UTF-8 character is written as \uDC80 to \uDCFF (the byte plus 0xDC00), as Python
// decodes file names with "surrogateescape". No UTF-8 character decodes to such a code point, so
// two different paths never come out the same, and os.fsencode() gives the bytes back.
std::string Path(std::string_view path);

}  // namespace calcport::cli::json
