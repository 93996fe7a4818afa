// The steps every sender shares: reading a reply of the calculator whole, the exchange of one
// variable, the end of transmission, and turning down a file that cannot be sent.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "formats/variable_names.h"
#include "link/link.h"
#include "link/packets.h"
#include "link/transfer_observer.h"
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

// One variable, its packets built before anything goes on the link.
struct OutgoingVariable {
  link::MachineId machineId = 0;
  link::VariableInfo info;                 // what the observer is told
  std::span<const uint8_t> headerPacket;   // the CMD_VAR packet
  std::span<const uint8_t> dataPacket;     // the CMD_DATA packet
};

enum class VariableOutcome {
  kSent,           // the calculator acknowledged the data
  kRefused,        // refused with a code that refuses this variable alone
  kTransferEnded,  // refused with code 1: the calculator's user ended the transfer
  kAborted,        // AbortFlag is set
};

// The exchange of one variable: its header; the calculator's acknowledgement and its answer,
// clear-to-send or refusal; the PC's acknowledgement of that answer; then, when cleared, the
// data packet and the calculator's acknowledgement of it. Tells link.observer of the start, the
// refusal (with its code) and the end.
VariableOutcome SendVariable(link::Link& link, const OutgoingVariable& variable);

// The end of transmission and the calculator's acknowledgement of it.
void EndTransmission(link::Link& link, link::MachineId machineId);

// A file that cannot be sent: shows why in a framed notice and sets AbortFlag, so that the main
// loop reports the send as failed. Nothing has gone on the link.
void RefuseFile(link::Link& link, terminal::Console& console,
                std::initializer_list<std::string_view> lines);
void RefuseFile(link::Link& link, terminal::Console& console, std::span<const std::string> lines);

}  // namespace calcport::send
