// Name rules of the three models and the TI-85 extension table.
#include "formats/variable_names.h"

#include <array>
#include <stdexcept>

#include "packet/packets.h"

namespace calcport::formats {

packet::VarHeader ParsePacketVarHeader(uint8_t machineId, std::span<const uint8_t> packet) {
  const auto header = packet.size() < packet::kHeaderSize
                          ? std::nullopt
                          : packet::ParseVarHeader(machineId, packet.subspan(packet::kHeaderSize));
  if (!header) throw std::invalid_argument("variable header shorter than its name field");
  return *header;
}

std::string VariableNameFromHeader(uint8_t machineId, std::span<const uint8_t> header,
                                   const LineSink& echo) {
  if (machineId != packet::MID_TI82 && machineId != packet::MID_TI85 && machineId != packet::MID_TI92)
    return {};
  std::string name = ParsePacketVarHeader(machineId, header).name;
  if (machineId == packet::MID_TI82 && echo)
    for (size_t n = 1; n <= name.size(); ++n) echo(std::string_view(name).substr(0, n));
  if (machineId == packet::MID_TI92) {
    // The folder is dropped: only what follows the last backslash is the name.
    const size_t slash = name.rfind('\\');
    if (slash != std::string::npos) name.erase(0, slash + 1);
  }
  return name;
}

std::string ShownName(std::string_view name) { return "\"" + std::string(name) + "\""; }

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
