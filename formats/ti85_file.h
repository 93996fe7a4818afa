// The TI-85 file layout: front part, entries, checksum; and the entry header of a variable.
//
//   0   8   "**TI85**"
//   8   3   1A 0C 00
//   11  42  comment, always "Grouped File" and 30 spaces
//   53  2   data length D
//   55  D   data section: the entries, one after another
//   55+D 2  checksum: the sum of the D bytes, modulo 65536
//
// Entry (n = name length, L = data length): n+4 (2), L (2), type code, n, name, L again (2),
// then the L data bytes exactly as the calculator sends them. All numbers are little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "packet/packets.h"

namespace calcport::formats {

inline constexpr size_t kTi85FrontLength = 53;   // signature and comment
inline constexpr size_t kTi85HeaderLength = 55;  // front part and D
// D is a 16-bit field.
inline constexpr size_t kTi85MaxDataSection = 65535;
// One variable's data travels in one packet built in a 32768-byte buffer with 6 bytes of
// header and checksum around it.
inline constexpr size_t kTi85MaxVariableData = packet::kMaxPacketData;
static_assert(kTi85MaxVariableData == 32762);
// The work file of a group receive, left in the current directory afterwards.
inline constexpr const char* kTi85WorkFile = "File.tmp";
inline constexpr const char* kTi85GroupExtension = ".85G";

// The 53 bytes of signature and comment.
const std::array<uint8_t, kTi85FrontLength>& Ti85FrontPart();

// One variable of a TI-85 file.
struct Ti85Entry {
  uint8_t typeCode = 0;
  std::string name;           // n bytes, the calculator's character codes
  std::vector<uint8_t> data;  // L bytes
};

// The n + 8 bytes of the entry header for a received TI-85 variable-header packet (offset 0
// is the machine id; data length at 4, type code at 6, name length n at 7, name from 8).
// The packet must hold at least 8 + n bytes.
std::vector<uint8_t> Ti85EntryHeader(std::span<const uint8_t> variableHeader);

}  // namespace calcport::formats
