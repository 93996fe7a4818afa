// The fixed parts of the TI-85 file layout.
#include "formats/ti85_file.h"

#include <algorithm>
#include <stdexcept>

#include "formats/variable_names.h"
#include "packet/byte_order.h"

namespace calcport::formats {

using namespace calcport::packet;

// Supplies the front part of a TI-85 file, built on the first call and shared by later ones, and
// turns a received variable-header packet into an entry header.
const std::array<uint8_t, kTi85FrontLength>& Ti85FrontPart() {
  static const std::array<uint8_t, kTi85FrontLength> front = [] {
    std::array<uint8_t, kTi85FrontLength> bytes{};
    // 8 signature bytes, 1A 0C and the zero make 11; 12 characters and 30 spaces bring them to 53,
    // filling the array exactly.
    const std::string text = std::string("**TI85**\x1A\x0C", 10) + '\0' + "Grouped File" +
                             std::string(30, ' ');
    std::copy(text.begin(), text.end(), bytes.begin());
    return bytes;
  }();
  return front;
}

std::vector<uint8_t> Ti85EntryHeader(std::span<const uint8_t> variableHeader) {
  const packet::VarHeader parsed = ParsePacketVarHeader(packet::MID_TI85, variableHeader);
  const auto n = static_cast<uint8_t>(parsed.name.size());
  const auto length = static_cast<uint16_t>(parsed.size);
  std::vector<uint8_t> header;
  header.reserve(n + 8u);
  // With n = 2 and L = 10: 06 00, 0A 00, type, 02, name, 0A 00.
  AppendLe16(header, static_cast<uint16_t>(n + 4));
  AppendLe16(header, length);
  header.push_back(parsed.type);
  header.push_back(n);
  header.insert(header.end(), parsed.name.begin(), parsed.name.end());
  AppendLe16(header, length);
  return header;
}

}  // namespace calcport::formats
