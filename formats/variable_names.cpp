// Name rules of the three models and the TI-85 extension table.
#include "formats/variable_names.h"

#include <array>
#include <stdexcept>

#include "link/packets.h"

namespace calcport::formats {
namespace {

constexpr size_t kTi82NameField = 7;
constexpr size_t kTi82NameLength = 8;

void RequireBytes(std::span<const uint8_t> header, size_t count) {
  if (header.size() < count)
    throw std::invalid_argument("variable header shorter than its name field");
}

std::string Ti82Name(std::span<const uint8_t> header, const LineSink& echo) {
  RequireBytes(header, kTi82NameField + kTi82NameLength);
  std::string name(1, static_cast<char>(header[kTi82NameField]));
  if (echo) echo(name);
  while (name.size() < kTi82NameLength && header[kTi82NameField + name.size()] != 0) {
    name.push_back(static_cast<char>(header[kTi82NameField + name.size()]));
    if (echo) echo(name);
  }
  return name;
}

std::string CountedName(std::span<const uint8_t> header, size_t lengthAt) {
  RequireBytes(header, lengthAt + 1);
  const size_t length = header[lengthAt];
  RequireBytes(header, lengthAt + 1 + length);
  const auto bytes = header.subspan(lengthAt + 1, length);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string VariableNameFromHeader(uint8_t machineId, std::span<const uint8_t> header,
                                   const LineSink& echo) {
  switch (machineId) {
    case link::MID_TI82:
      return Ti82Name(header, echo);
    case link::MID_TI85:
      return CountedName(header, 7);
    case link::MID_TI92: {
      // The folder is dropped: only what follows the last backslash is the name.
      std::string full = CountedName(header, 9);
      const size_t slash = full.rfind('\\');
      return slash == std::string::npos ? full : full.substr(slash + 1);
    }
    default:
      return {};
  }
}

std::string Ti85Extension(uint8_t typeCode, bool& abortFlag) {
  // N number, V vector, L list, M matrix, K constant, E equation, S string, D graph database,
  // I picture, P program; R the remaining kinds. Empty: no file kind for this code.
  static constexpr std::array<const char*, 30> kByType = {
      ".85N", ".85N", ".85V", ".85V", ".85L", ".85L", ".85M", ".85M", ".85K", ".85K",
      ".85E", ".85R", ".85S", ".85D", ".85D", ".85D", ".85D", ".85I", ".85P", ".85R",
      "",     "",     "",     "",     "",     ".85R", ".85R", ".85R", ".85R", ".85R",
  };
  const char* extension = typeCode < kByType.size() ? kByType[typeCode] : "";
  if (*extension == '\0') abortFlag = true;
  return extension;
}

}  // namespace calcport::formats
