// Name rules of the three models and the TI-85 extension table.
#include "formats/variable_names.h"

#include <cctype>
#include <stdexcept>

#include "packet/models.h"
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
  // The TI-85's extensions are written in upper case (".85N").
  const auto extension = packet::VariableExtension(packet::InfoOf(packet::Model::kTi85), typeCode);
  if (!extension) {
    abortFlag = true;
    return "";
  }
  std::string upper(*extension);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

}  // namespace calcport::formats
