// Byte strings in tests: hexadecimal notation, joining, and whole files read and written.
#pragma once

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace calcport::testing {

using Bytes = std::vector<uint8_t>;

// "05 00 0A" -> {0x05, 0x00, 0x0A}; spaces, commas, "|" and line ends between bytes are ignored.
inline Bytes Hex(std::string_view text) {
  Bytes bytes;
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == ',' || c == '|' || c == '\n') continue;
    digits += c;
    // Separators are dropped before digits are paired, so a pair may span them: "0 5" gives 0x05
    // just as "05" does.
    if (digits.size() == 2) {
      bytes.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
      digits.clear();
    }
  }
  // "050" gives 0x05 and then leaves one "0" without a partner.
  if (!digits.empty()) throw std::invalid_argument("odd number of hex digits");
  return bytes;
}

inline std::string ToHex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The space goes before each byte but the first, so the result has none at its end and empty
    // input gives an empty string.
    if (i) text += ' ';
    // High half first: 0x5A gives 5, then 10, which the table turns into "5A".
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

inline Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // Stream buffer iterators take the raw bytes, where formatted input would skip white space; an
  // empty file gives an empty vector.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace calcport::testing
