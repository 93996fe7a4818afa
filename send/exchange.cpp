// Replies, the exchange of one variable and refusals, the same for every sender.
#include "send/exchange.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "link/transport.h"
#include "screen/notice.h"
#include "screen/text_ops.h"

namespace calcport::send {

using namespace calcport::link;
using namespace calcport::packet;

namespace {

// The machine ids that answer packets sent with machine id `sent`: the calculators that take
// such packets and a PC playing one of them. For a machine id not listed here any machine may
// answer, as long as it is the same throughout.
struct Answerers {
  MachineId sent;
  const char* model;
  std::vector<MachineId> ids;
};

const std::array<Answerers, 7> kAnswerers = {{
    {MID_TI82, "TI-82", {0x82, 0x83, 0x73, 0x02, 0x03, 0x23}},  // TI-83, TI-83 Plus take them
    {MID_TI85, "TI-85", {0x85, 0x86, 0x05, 0x06}},              // the TI-86 takes them
    {MID_TI92, "TI-92", {0x89, 0x88, 0x98, 0x09, 0x08}},        // TI-92 Plus, V200, TI-89
    {0x03, "TI-83", {0x83, 0x73, 0x03, 0x23}},                  // the TI-83 Plus takes them
    {0x23, "TI-83 Plus", {0x73, 0x23}},
    {0x06, "TI-86", {0x86, 0x06}},
    // The TI-89, TI-92 Plus and Voyage 200 all take packets with the PC id 0x08.
    {0x08, "TI-89 or TI-92 Plus", {0x98, 0x88, 0x08}},
}};

const Answerers* AnswerersOf(MachineId sent) {
  for (const Answerers& a : kAnswerers)
    if (a.sent == sent) return &a;
  return nullptr;
}

std::string HexByte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// What came, in words and as the four bytes of its header.
std::string Describe(const LinkPacket& h) {
  std::string name;
  switch (h.commandId) {
    case CMD_VAR: name = "a variable header"; break;
    case CMD_CTS: name = "a clear-to-send"; break;
    case CMD_DATA: name = "a data packet"; break;
    case CMD_SKIP: name = "a refusal"; break;
    case CMD_ACK: name = "an acknowledgement"; break;
    case CMD_ERR: name = "a checksum error"; break;
    case CMD_EOT: name = "an end of transmission"; break;
    default: name = "packet " + HexByte(h.commandId); break;
  }
  char bytes[16];
  std::snprintf(bytes, sizeof bytes, "%02X %02X %02X %02X", h.machineId, h.commandId,
                h.length & 0xFF, h.length >> 8);
  return name + " (" + bytes + ")";
}

}  // namespace

void Answers::Stop(const std::string& why) {
  const std::string text = why + " The transfer was stopped.";
  link_->AbortFlag = true;
  const std::vector<std::string> lines = screen::WrapWords(text, screen::kNoticeWidth);
  screen::ShowNotice(*console_, lines);
  link_->observer->Fault(text);
}

std::optional<Reply> Answers::Read(std::initializer_list<CommandId> expected,
                                   std::string_view expectedName, std::string_view what,
                                   std::optional<MachineId> sent) {
  Reply reply;
  LinkPacket& h = reply.header;
  ReceiveHeader(*link_, h.machineId, h.commandId, h.length);
  if (link_->AbortFlag) return std::nullopt;
  // A reply that is not expected here is not read any further: its length may be noise.
  if (std::find(expected.begin(), expected.end(), h.commandId) == expected.end()) {
    Stop("The calculator answered " + std::string(what) + " with " + Describe(h) + " where " +
         std::string(expectedName) + " belongs.");
    return std::nullopt;
  }
  if (machine_ && h.machineId != *machine_) {
    Stop("The answer to " + std::string(what) + " came from machine " + HexByte(h.machineId) +
         " in " + Describe(h) + "; the answers before came from " + HexByte(*machine_) + ".");
    return std::nullopt;
  }
  if (!machine_) {
    const Answerers* answerers = sent ? AnswerersOf(*sent) : nullptr;
    if (answerers && std::find(answerers->ids.begin(), answerers->ids.end(), h.machineId) ==
                         answerers->ids.end()) {
      Stop("The answer to " + std::string(what) + " came from machine " + HexByte(h.machineId) +
           " in " + Describe(h) + ", which does not take " + answerers->model + " packets.");
      return std::nullopt;
    }
    machine_ = h.machineId;
  }
  if (!CarriesData(h.commandId)) return reply;
  const size_t count = size_t{h.length} + kChecksumSize;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t value = ReceiveByte(*link_);
    if (link_->AbortFlag) return std::nullopt;
    // The checksum is not compared: the refusal stands whatever its code.
    if (i == 0 && h.length > 0) {
      reply.hasCode = true;
      reply.code = value;
    }
  }
  return reply;
}

bool Answers::SendAcknowledged(std::span<const uint8_t> block, std::span<const uint8_t> last,
                               std::string_view what) {
  SendBlock(*link_, block);
  if (link_->AbortFlag) return false;
  return AwaitAcknowledgement(last, what);
}

bool Answers::AwaitAcknowledgement(std::span<const uint8_t> last, std::string_view what) {
  const std::optional<MachineId> sent =
      last.empty() ? std::nullopt : std::optional<MachineId>(last[0]);
  for (int resends = 0;; ++resends) {
    const auto reply = Read({CMD_ACK, CMD_ERR}, "an acknowledgement", what, sent);
    if (!reply) return false;
    if (reply->header.commandId == CMD_ACK) return true;
    if (resends == kMostResends) {
      Stop("The calculator found a checksum error in " + std::string(what) + " " +
           std::to_string(resends + 1) + " times; it was sent again " + std::to_string(resends) +
           " times.");
      return false;
    }
    link_->observer->Fault("checksum error in " + std::string(what) +
                           " found by the calculator, sent it again");
    SendBlock(*link_, last);
    if (link_->AbortFlag) return false;
  }
}

std::optional<Reply> Answers::ReadClearance(std::string_view what) {
  return Read({CMD_CTS, CMD_SKIP}, "a clear-to-send or a refusal", what, std::nullopt);
}

VariableOutcome SendVariable(Answers& answers, Link& link, const OutgoingVariable& variable) {
  link.observer->VariableStarted(variable.info);
  const std::string header = "the header of " + ShownName(variable.info.name);
  if (!answers.SendAcknowledged(variable.headerPacket, variable.headerPacket, header))
    return VariableOutcome::kAborted;
  const std::optional<Reply> answer = answers.ReadClearance(header);
  if (!answer) return VariableOutcome::kAborted;
  // Both answers are acknowledged; behind a clear-to-send the data follows at once.
  SendHeader(link, variable.machineId, CMD_ACK, 0);
  if (link.AbortFlag) return VariableOutcome::kAborted;
  if (answer->IsRefusal()) {
    link.observer->VariableRefused(answer->code);
    return answer->EndsTransfer() ? VariableOutcome::kTransferEnded : VariableOutcome::kRefused;
  }
  const size_t total = variable.dataPacket.size();
  link.observer->BlockProgress(0, total);
  SendBlock(link, variable.dataPacket);
  if (link.AbortFlag) return VariableOutcome::kAborted;
  link.observer->BlockProgress(total, total);
  if (!answers.AwaitAcknowledgement(variable.dataPacket,
                                    "the data of " + ShownName(variable.info.name)))
    return VariableOutcome::kAborted;
  link.observer->VariableDone();
  return VariableOutcome::kSent;
}

void EndTransmission(Answers& answers, Link& link, MachineId machineId) {
  SendHeader(link, machineId, CMD_EOT, 0);
  if (link.AbortFlag) return;
  const std::array<uint8_t, kHeaderSize> end = {machineId, CMD_EOT, 0, 0};
  answers.AwaitAcknowledgement(end, "the end of transmission");
}

void RefuseFile(Link& link, terminal::Console& console,
                std::initializer_list<std::string_view> lines) {
  const std::vector<std::string> copied(lines.begin(), lines.end());
  RefuseFile(link, console, copied);
}

void RefuseFile(Link& link, terminal::Console& console, std::span<const std::string> lines) {
  screen::ShowNotice(console, lines);
  std::string why;
  for (std::string_view line : lines) why += (why.empty() ? "" : " ") + std::string(line);
  link.observer->Fault(why);
  link.AbortFlag = true;
}

}  // namespace calcport::send
