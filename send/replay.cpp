// Playing a packet-stream file back to the calculator.
#include <array>

#include "formats/packet_stream.h"
#include "link/transport.h"
#include "send/exchange.h"
#include "send/senders.h"

namespace calcport::send {

using namespace calcport::link;

namespace {

// The replay does not need to understand the stream, but whoever watches it is told of each
// variable: a header block names it, and the data block after it ends it.
void TellOfBlock(Link& link, std::span<const uint8_t> block) {
  if (block.size() >= kHeaderSize + kChecksumSize && block[1] == CMD_VAR) {
    const auto header =
        ParseVarHeader(block[0], block.subspan(kHeaderSize, block.size() - kHeaderSize - kChecksumSize));
    if (!header) return;
    // A TI-92 header counts the contents and their 2-byte size.
    const uint32_t size = block[0] == MID_TI92 && header->size >= 2 ? header->size - 2 : header->size;
    link.observer->VariableStarted({header->name, header->type, size});
  }
}

bool IsDataBlock(std::span<const uint8_t> block) {
  return block.size() >= 2 * kHeaderSize && block[1] == CMD_ACK && block[5] == CMD_DATA;
}

}  // namespace

void ReplayPacketStream(Link& link, files::ByteFile& file) {
  std::array<uint8_t, formats::kMaxStreamBlock> buffer;
  while (!file.AtEnd()) {
    const size_t length = formats::ReadStreamBlock(file, buffer);
    const auto block = std::span<const uint8_t>(buffer).first(length);
    TellOfBlock(link, block);
    // An empty block sends nothing: there the sender waits for the clear-to-send.
    SendBlock(link, block);
    if (link.AbortFlag) return;
    const Reply reply = ReadReply(link);
    if (link.AbortFlag) return;
    if (!reply.IsRefusal()) {  // any other reply is the answer the block expects
      if (IsDataBlock(block)) link.observer->VariableDone();
      continue;
    }
    link.observer->VariableRefused(reply.code);
    // The acknowledgement echoes the machine id of the refusal: the stream may hold packets of
    // any model.
    SendHeader(link, reply.header.machineId, CMD_ACK, 0);
    if (link.AbortFlag || reply.EndsTransfer()) return;
    // The next block is the refused variable's data block.
    if (!file.AtEnd()) formats::ReadStreamBlock(file, buffer);
  }
}

}  // namespace calcport::send
