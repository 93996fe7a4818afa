// Building the packets of a sending TI-92.
#include "formats/ti92_packets.h"

#include <algorithm>
#include <vector>

#include "packet/packets.h"

namespace calcport::formats {

using namespace calcport::packet;

// Lays out a variable's packets in the caller's buffer, each function returning the bytes used or
// 0 on failure. Payloads are written first, behind room for the 4-byte packet header, and
// FinishDataPacket then completes the packet around them. No state is kept between calls.
size_t BuildTi92HeaderPacket(std::span<uint8_t> out, const Ti92Variable& variable) {
  const size_t total = Ti92HeaderPacketSize(variable.name.size());
  if (variable.name.size() > 255 || variable.Size() > kTi92MaxContents || out.size() < total)
    return 0;
  const std::vector<uint8_t> name(variable.name.begin(), variable.name.end());
  const size_t length = BuildTi92VarHeader(out.subspan(kHeaderSize),
                                           static_cast<uint16_t>(variable.Size()),
                                           variable.typeCode, name);
  if (length == 0) return 0;
  return FinishDataPacket(out, MID_TI92, CMD_VAR, static_cast<uint16_t>(length));
}

size_t BuildTi92DataBlock(std::span<uint8_t> out, const Ti92Variable& variable) {
  const size_t total = Ti92DataBlockSize(variable.Size());
  // The limit also keeps s + 6, at most 32758, within 16 bits, so the casts below lose nothing.
  if (variable.Size() > kTi92MaxContents || out.size() < total) return 0;
  const auto size = static_cast<uint16_t>(variable.Size());
  BuildShortPacket(out, MID_TI92, CMD_ACK);
  // The data packet follows the acknowledgement directly: its data is the 6-byte prefix and the
  // contents, its header and checksum go around them.
  std::span<uint8_t> packet = out.subspan(kHeaderSize);
  BuildTi92DataPrefix(packet.subspan(kHeaderSize), size);
  // For s = 3 the contents land at bytes 14 to 16 of `out`, behind acknowledgement, header and
  // prefix.
  std::copy(variable.contents.begin(), variable.contents.end(),
            packet.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + kTi92DataPrefixSize));
  const size_t length = FinishDataPacket(packet, MID_TI92, CMD_DATA,
                                         static_cast<uint16_t>(kTi92DataPrefixSize + size));
  // `length` leaves out the acknowledgement; a failure must stay 0, not become 4.
  return length == 0 ? 0 : kHeaderSize + length;
}

size_t BuildTi92EndPacket(std::span<uint8_t> out) {
  return BuildShortPacket(out, MID_TI92, CMD_EOT);
}

}  // namespace calcport::formats
