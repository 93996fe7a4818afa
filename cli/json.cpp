// JSON strings for names, messages and paths.
#include "cli/json.h"

#include <cstdio>

namespace calcport::cli::json {
namespace {

void Escape(std::string& out, unsigned code) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04X", code);
  out += escape;
}

// The length of the well-formed UTF-8 character at `at` (no overlong forms, surrogates or values
// past U+10FFFF), or 0.
size_t CharacterLength(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

// One ASCII byte as JSON: quotes and backslashes escaped, controls (and DEL) as \u00XX.
void Ascii(std::string& out, char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (c == '"' || c == '\\') {
    out += '\\';
    out += c;
  } else if (byte < 0x20 || byte == 0x7F) {
    Escape(out, byte);
  } else {
    out += c;
  }
}

}  // namespace

std::string Bytes(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) Escape(out, byte);
    else Ascii(out, c);
  }
  return out + "\"";
}

std::string Path(std::string_view path) {
  std::string out = "\"";
  for (size_t at = 0; at < path.size();) {
    const size_t length = CharacterLength(path, at);
    const auto byte = static_cast<unsigned char>(path[at]);
    const auto next = length == 2 ? static_cast<unsigned char>(path[at + 1]) : 0;
    if (length == 0) {
      Escape(out, 0xDC00u + byte);
      ++at;
      continue;
    }
    if (length == 1) {
      Ascii(out, path[at]);
    } else if (byte == 0xC2 && next <= 0x9F) {
      Escape(out, next);  // C1 controls, which some terminals obey
    } else {
      out.append(path.substr(at, length));
    }
    at += length;
  }
  return out + "\"";
}

}  // namespace calcport::cli::json
