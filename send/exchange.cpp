// Replies, the exchange of one variable and refusals, the same for every sender.
#include "send/exchange.h"

#include <vector>

#include "link/transport.h"
#include "screen/notice.h"

namespace calcport::send {

using namespace calcport::link;

Reply ReadReply(Link& link) {
  Reply reply;
  ReceiveHeader(link, reply.header.machineId, reply.header.commandId, reply.header.length);
  if (link.AbortFlag || !CarriesData(reply.header.commandId)) return reply;
  const size_t count = size_t{reply.header.length} + kChecksumSize;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t value = ReceiveByte(link);
    if (link.AbortFlag) return reply;
    if (i == 0 && reply.header.length > 0) {
      reply.hasCode = true;
      reply.code = value;
    }
  }
  return reply;
}

VariableOutcome SendVariable(Link& link, const OutgoingVariable& variable) {
  link.observer->VariableStarted(variable.info);
  SendBlock(link, variable.headerPacket);
  if (link.AbortFlag) return VariableOutcome::kAborted;
  ReadReply(link);  // the acknowledgement, whatever its command
  if (link.AbortFlag) return VariableOutcome::kAborted;
  const Reply answer = ReadReply(link);
  if (link.AbortFlag) return VariableOutcome::kAborted;
  // Both answers are acknowledged; behind a clear-to-send the data follows at once.
  SendHeader(link, variable.machineId, CMD_ACK, 0);
  if (link.AbortFlag) return VariableOutcome::kAborted;
  if (answer.IsRefusal()) {
    link.observer->VariableRefused(answer.code);
    return answer.EndsTransfer() ? VariableOutcome::kTransferEnded : VariableOutcome::kRefused;
  }
  const size_t total = variable.dataPacket.size();
  link.observer->BlockProgress(0, total);
  SendBlock(link, variable.dataPacket);
  if (link.AbortFlag) return VariableOutcome::kAborted;
  link.observer->BlockProgress(total, total);
  ReadReply(link);
  if (link.AbortFlag) return VariableOutcome::kAborted;
  link.observer->VariableDone();
  return VariableOutcome::kSent;
}

void EndTransmission(Link& link, MachineId machineId) {
  SendHeader(link, machineId, CMD_EOT, 0);
  if (link.AbortFlag) return;
  ReadReply(link);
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
