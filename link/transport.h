// Bytes, blocks and packet headers on the link, over the two-wire handshake or the Graph Link
// UART. No waits time out: each ends when the calculator answers or a key is pressed, which sets
// AbortFlag (the key stays pending). Every operation returns once it has set the flag.
#pragma once

#include <cstdint>
#include <span>

#include "link/link.h"
#include "packet/packets.h"

namespace calcport::link {

// Graph Link: sent even when AbortFlag is already set. Two-wire: nothing is sent once the flag
// is set; bits go least significant first.
void SendByte(Link& link, uint8_t value);

// The byte received; not meaningful when AbortFlag got set.
uint8_t ReceiveByte(Link& link);

// Sends buffer[0] .. buffer[count - 1], stopping at the first byte after which AbortFlag is set.
// A count larger than the buffer sends nothing and sets AbortFlag.
void SendBlock(Link& link, uint16_t count, std::span<const uint8_t> buffer);
inline void SendBlock(Link& link, std::span<const uint8_t> bytes) {
  if (bytes.size() > 0xFFFF) {
    link.AbortFlag = true;
    return;
  }
  SendBlock(link, static_cast<uint16_t>(bytes.size()), bytes);
}

// Receives count bytes into buffer[start] .. buffer[start + count - 1]; a byte cut short by an
// abort is not stored. A range that does not fit the buffer receives nothing and sets
// AbortFlag: the line is never allowed to write past the buffer.
void ReceiveBlock(Link& link, uint16_t count, uint16_t start, std::span<uint8_t> buffer);

// The 4 header bytes: machine id, command id, length low byte, length high byte.
void SendHeader(Link& link, packet::MachineId machineId, packet::CommandId commandId,
                uint16_t length);

// Machine id and command id are stored as they arrive, even when the flag got set on them; the
// length only once all four bytes have arrived.
void ReceiveHeader(Link& link, packet::MachineId& machineId, packet::CommandId& commandId,
                   uint16_t& length);

}  // namespace calcport::link
