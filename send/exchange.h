// The steps every sender shares: reading a reply of the calculator whole, and turning down a
// variable that is too large for one packet.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "link/link.h"
#include "formats/variable_names.h"
#include "link/packets.h"
#include "platform/terminal/console.h"

namespace calcport::send {

using formats::ShownName;

// One reply of the calculator. Whether data follows its header is decided by its command:
// calculators send acknowledgements with a non-zero length and no data (85 56 05 00), and a
// TI-92 refuses with five data bytes, the refusal code first.
struct Reply {
  link::LinkPacket header;
  bool hasCode = false;  // the reply carried at least one data byte
  uint8_t code = 0;      // its first data byte: the refusal code of a CMD_SKIP

  bool IsRefusal() const { return header.commandId == link::CMD_SKIP; }
  // A refusal with code 1: the calculator's user has ended the whole transfer.
  bool EndsTransfer() const { return IsRefusal() && hasCode && code == 1; }
};

// Reads a header and, for a command that carries data, all its data bytes and the checksum, so
// that nothing the calculator sent is left on the line when the PC sends again. The checksum is
// not compared. Meaningless when AbortFlag is set afterwards.
Reply ReadReply(link::Link& link);

// A variable that cannot be sent: shows why in a framed notice and sets AbortFlag, so that the
// transfer ends here and the main loop reports it as failed.
void RefuseVariable(link::Link& link, terminal::Console& console,
                    std::initializer_list<std::string_view> lines);

}  // namespace calcport::send
