// The packets a PC playing a sending TI-92 puts on the link for one variable: the variable
// header packet and the block of its acknowledgement of the clear-to-send followed by the data
// packet. The TI-92 file sender, the text sender and the converter all build them here, so that
// a converted packet-stream file replays exactly what a live send would have sent.
//
//   header packet (n + 12):  89 06 | n+6 (LE16) | s+2 (LE32), type, n, name | checksum
//   data block (s + 16):     89 56 00 00, 89 15 | s+6 (LE16) | 00 00 00 00, s (BE16), contents | checksum
//   end of transmission:     89 92 00 00
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/ti92_file.h"

namespace calcport::formats {

inline constexpr size_t Ti92HeaderPacketSize(size_t nameLength) { return nameLength + 12; }
inline constexpr size_t Ti92DataBlockSize(size_t contentsSize) { return contentsSize + 16; }
inline constexpr size_t kTi92EndPacketSize = 4;

// Names of text variables are kept to what the text sender's 100-byte header buffer holds.
inline constexpr size_t kMaxTextVariableName = 100 - 12;
static_assert(kMaxTextVariableName == 88);

// Writes the header packet at out[0] and returns its size, or 0 (nothing of use written) when
// the name is longer than 255 bytes, the contents longer than kTi92MaxContents, or the packet
// does not fit `out`.
size_t BuildTi92HeaderPacket(std::span<uint8_t> out, const Ti92Variable& variable);

// Writes the acknowledgement and the data packet at out[0] and returns s + 16, or 0 when the
// contents are longer than kTi92MaxContents or the block does not fit `out`.
size_t BuildTi92DataBlock(std::span<uint8_t> out, const Ti92Variable& variable);

// Writes 89 92 00 00 at out[0]; returns 4, or 0 when `out` is too small.
size_t BuildTi92EndPacket(std::span<uint8_t> out);

}  // namespace calcport::formats
