// Playing a packet-stream file back to the calculator.
#include <array>

#include "formats/packet_stream.h"
#include "link/transport.h"
#include "send/exchange.h"
#include "send/senders.h"

namespace calcport::send {

using namespace calcport::link;

void ReplayPacketStream(Link& link, files::ByteFile& file) {
  std::array<uint8_t, formats::kMaxStreamBlock> buffer;
  while (!file.AtEnd()) {
    const size_t length = formats::ReadStreamBlock(file, buffer);
    // An empty block sends nothing: there the sender waits for the clear-to-send.
    SendBlock(link, std::span<const uint8_t>(buffer).first(length));
    if (link.AbortFlag) return;
    const Reply reply = ReadReply(link);
    if (link.AbortFlag) return;
    if (!reply.IsRefusal()) continue;  // any other reply is the answer the block expects
    // The acknowledgement echoes the machine id of the refusal: the stream may hold packets of
    // any model.
    SendHeader(link, reply.header.machineId, CMD_ACK, 0);
    if (link.AbortFlag || reply.EndsTransfer()) return;
    // The next block is the refused variable's data block.
    if (!file.AtEnd()) formats::ReadStreamBlock(file, buffer);
  }
}

}  // namespace calcport::send
