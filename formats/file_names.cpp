// The reversible mapping between variable names and file names.
#include "formats/file_names.h"

#include <algorithm>
#include <cstdint>

namespace calcport::formats {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr size_t kHashLength = 2 + 16;  // "%~" and the hash
constexpr size_t kMaxFileName = 255;

// The file names of the three names that cannot stand as they are.
bool IsSpecialForm(std::string_view fileName) {
  return fileName == "%" || fileName == "%." || fileName == "%..";
}

// "~" and a copy number of 2 and up, without leading zeros: the length of such a suffix at the
// end of `fileName`, or 0.
size_t RepeatSuffixLength(std::string_view fileName) {
  size_t digits = 0;
  while (digits < fileName.size() && fileName[fileName.size() - 1 - digits] >= '0' &&
         fileName[fileName.size() - 1 - digits] <= '9')
    ++digits;
  if (digits == 0 || digits == fileName.size() || fileName[fileName.size() - 1 - digits] != '~')
    return 0;
  const std::string_view number = fileName.substr(fileName.size() - digits);
  if (number[0] == '0' || number == "1") return 0;
  return digits + 1;
}

bool NeedsEscape(uint8_t b) { return b < 0x20 || b >= 0x7F || b == '/' || b == '%'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

uint64_t Fnv1a(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : bytes) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace

std::string FileNameForVariable(std::string_view variableName) {
  if (variableName.empty() || variableName == "." || variableName == "..")
    return "%" + std::string(variableName);

  std::string result;
  size_t cutAt = 0;  // the longest escape-aligned prefix that leaves room for the hash
  for (char c : variableName) {
    const auto b = static_cast<uint8_t>(c);
    if (NeedsEscape(b)) {
      result += '%';
      result += kHexDigits[b >> 4];
      result += kHexDigits[b & 0x0F];
    } else {
      result += c;
    }
    if (result.size() <= kMaxVariableFileName - kHashLength) cutAt = result.size();
  }
  if (result.size() <= kMaxVariableFileName) return result;

  result.resize(cutAt);
  result += "%~";
  const uint64_t hash = Fnv1a(variableName);
  for (int shift = 60; shift >= 0; shift -= 4) result += kHexDigits[(hash >> shift) & 0x0F];
  return result;
}

std::optional<std::string> VariableForFileName(std::string_view fileName) {
  if (const size_t suffix = RepeatSuffixLength(fileName);
      suffix > 0 && IsSpecialForm(fileName.substr(0, fileName.size() - suffix)))
    fileName.remove_suffix(suffix);
  if (IsSpecialForm(fileName)) return std::string(fileName.substr(1));
  std::string name;
  for (size_t i = 0; i < fileName.size(); ++i) {
    const auto b = static_cast<uint8_t>(fileName[i]);
    if (b != '%') {
      if (NeedsEscape(b)) return std::nullopt;
      name += fileName[i];
      continue;
    }
    if (fileName.size() - i < 3) return std::nullopt;
    const int high = HexValue(fileName[i + 1]);
    const int low = HexValue(fileName[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const auto decoded = static_cast<uint8_t>(high << 4 | low);
    if (!NeedsEscape(decoded)) return std::nullopt;  // not a form the mapping produces
    name += static_cast<char>(decoded);
    i += 2;
  }
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  if (FileNameForVariable(name) != fileName) return std::nullopt;  // e.g. a shortened one
  return name;
}

std::string RepeatedFileName(std::string_view fileName, int copy, size_t extensionLength) {
  const std::string suffix = "~" + std::to_string(copy);
  size_t keep = std::min(fileName.size(), kMaxFileName - suffix.size() - extensionLength);
  // A cut lands before an escape rather than in it. Nothing is cut from a name that fits, so
  // the "%" of "", "." and ".." stays.
  if (keep < fileName.size()) {
    if (keep >= 1 && fileName[keep - 1] == '%')
      keep -= 1;
    else if (keep >= 2 && fileName[keep - 2] == '%')
      keep -= 2;
  }
  return std::string(fileName.substr(0, keep)) + suffix;
}

}  // namespace calcport::formats
