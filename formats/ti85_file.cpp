// The fixed parts of the TI-85 file layout.
#include "formats/ti85_file.h"

#include <algorithm>
#include <stdexcept>

#include "formats/byte_order.h"

namespace calcport::formats {

const std::array<uint8_t, kTi85FrontLength>& Ti85FrontPart() {
  static const std::array<uint8_t, kTi85FrontLength> front = [] {
    std::array<uint8_t, kTi85FrontLength> bytes{};
    const std::string text = std::string("**TI85**\x1A\x0C", 10) + '\0' + "Grouped File" +
                             std::string(30, ' ');
    std::copy(text.begin(), text.end(), bytes.begin());
    return bytes;
  }();
  return front;
}

std::vector<uint8_t> Ti85EntryHeader(std::span<const uint8_t> variableHeader) {
  if (variableHeader.size() < 8 || variableHeader.size() < 8u + variableHeader[7])
    throw std::invalid_argument("TI-85 variable header shorter than its name length says");
  const uint8_t n = variableHeader[7];
  const uint16_t length = Le16At(variableHeader, 4);
  std::vector<uint8_t> header;
  header.reserve(n + 8u);
  AppendLe16(header, static_cast<uint16_t>(n + 4));
  AppendLe16(header, length);
  header.push_back(variableHeader[6]);
  header.push_back(n);
  header.insert(header.end(), variableHeader.begin() + 8, variableHeader.begin() + 8 + n);
  AppendLe16(header, length);
  return header;
}

}  // namespace calcport::formats
