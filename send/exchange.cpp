// Replies, refusals and oversized variables, the same for every sender.
#include "send/exchange.h"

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

void RefuseVariable(Link& link, terminal::Console& console,
                    std::initializer_list<std::string_view> lines) {
  screen::ShowNotice(console, lines);
  std::string why;
  for (std::string_view line : lines) why += (why.empty() ? "" : " ") + std::string(line);
  link.observer->Fault(why);
  link.AbortFlag = true;
}

std::string ShownName(std::string_view name) {
  std::string shown = "\"";
  for (char c : name) shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  return shown + "\"";
}

}  // namespace calcport::send
