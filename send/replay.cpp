// Playing a packet-stream file back to the calculator.
#include <string>
#include <vector>

#include "formats/damaged_file.h"
#include "formats/packet_stream.h"
#include "link/transport.h"
#include "send/exchange.h"
#include "send/senders.h"

namespace calcport::send {

using namespace calcport::link;

void ReplayPacketStream(Link& link, files::ByteFile& file) {
  // The whole stream is read and checked first (formats::ReadPacketStream), so that a damaged
  // file fails before anything goes on the link.
  const std::vector<std::vector<uint8_t>> blocks = formats::ReadPacketStream(file);
  for (size_t i = 0; i < blocks.size(); ++i) {
    // An empty block sends nothing: there the sender waits for the clear-to-send.
    SendBlock(link, blocks[i]);
    if (link.AbortFlag) return;
    const Reply reply = ReadReply(link);
    if (link.AbortFlag) return;
    if (!reply.IsRefusal()) continue;  // any other reply is the answer the block expects
    // The acknowledgement echoes the machine id of the refusal: the stream may hold packets of
    // any model.
    SendHeader(link, reply.header.machineId, CMD_ACK, 0);
    if (link.AbortFlag || reply.EndsTransfer()) return;
    ++i;  // the next block is the refused variable's data block
  }
}

}  // namespace calcport::send
