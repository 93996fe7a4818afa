// The steps every sender shares: the calculator's answers, each checked against what the step
// expects; the exchange of one variable; the end of transmission; and turning down a file that
// cannot be sent.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/variable_names.h"
#include "link/link.h"
#include "link/transfer_observer.h"
#include "packet/packets.h"
#include "platform/terminal/console.h"

namespace calcport::send {

using formats::ShownName;

// How often one packet is sent again before the transfer is given up.
inline constexpr int kMostResends = 3;

// One reply of the calculator. Whether data follows its header is decided by its command:
// calculators send acknowledgements with a non-zero length and no data (85 56 05 00), and a
// TI-92 refuses with five data bytes, the refusal code first.
struct Reply {
  packet::LinkPacket header;
  bool hasCode = false;  // the reply carried at least one data byte
  uint8_t code = 0;      // its first data byte: the refusal code of a CMD_SKIP

  bool IsRefusal() const { return header.commandId == packet::CMD_SKIP; }
  // A refusal with code 1: the calculator's user has ended the whole transfer.
  bool EndsTransfer() const { return IsRefusal() && hasCode && code == 1; }
};

// The calculator's answers during one transfer. Each is compared with what its step expects; the
// first that does not fit stops the transfer: a notice names what came, the observer is told,
// and AbortFlag is set, so that the caller returns as it does after a key press. The machine id
// of the first answer must be one that answers the packets sent, and every later answer carries
// the same.
class Answers {
 public:
  Answers(link::Link& link, terminal::Console& console) : link_(&link), console_(&console) {}

  // Sends `block` and reads the calculator's acknowledgement of its last packet, `last` (the
  // tail of `block`). `what` names the packet in messages ("the data of "A""). False when the
  // transfer stopped.
  bool SendAcknowledged(std::span<const uint8_t> block, std::span<const uint8_t> last,
                        std::string_view what);
  // The same once `last` has gone out: a checksum error (CMD_ERR) has it sent again,
  // kMostResends times at most.
  bool AwaitAcknowledgement(std::span<const uint8_t> last, std::string_view what);

  // Reads the calculator's answer to a variable header, a clear-to-send or a refusal, whole: a
  // refusal's data and checksum are read before the PC sends again. nullopt when the transfer
  // stopped.
  std::optional<Reply> ReadClearance(std::string_view what);

 private:
  // The header of an answer, judged; its data only when its command is one of `expected`.
  std::optional<Reply> Read(std::initializer_list<packet::CommandId> expected,
                            std::string_view expectedName, std::string_view what,
                            std::optional<packet::MachineId> sent);
  void Stop(const std::string& why);

  link::Link* link_;
  terminal::Console* console_;
  std::optional<packet::MachineId> machine_;  // of the first answer
};

// One variable, its packets built before anything goes on the link.
struct OutgoingVariable {
  packet::MachineId machineId = 0;
  link::VariableInfo info;                 // what the observer is told
  std::span<const uint8_t> headerPacket;   // the CMD_VAR packet
  std::span<const uint8_t> dataPacket;     // the CMD_DATA packet
};

enum class VariableOutcome {
  kSent,           // the calculator acknowledged the data
  kRefused,        // refused with a code that refuses this variable alone
  kTransferEnded,  // refused with code 1: the calculator's user ended the transfer
  kAborted,        // AbortFlag is set: a key, or an answer that stopped the transfer
};

// The exchange of one variable: its header; the calculator's acknowledgement and its answer,
// clear-to-send or refusal; the PC's acknowledgement of that answer; then, when cleared, the
// data packet and the calculator's acknowledgement of it. Tells link.observer of the start, the
// refusal (with its code) and the end.
VariableOutcome SendVariable(Answers& answers, link::Link& link, const OutgoingVariable& variable);

// The end of transmission and the calculator's acknowledgement of it.
void EndTransmission(Answers& answers, link::Link& link, packet::MachineId machineId);

// A file that cannot be sent: shows why in a framed notice and sets AbortFlag, so that the main
// loop reports the send as failed. Nothing has gone on the link.
void RefuseFile(link::Link& link, terminal::Console& console,
                std::initializer_list<std::string_view> lines);
void RefuseFile(link::Link& link, terminal::Console& console, std::span<const std::string> lines);

}  // namespace calcport::send
