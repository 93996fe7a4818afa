// Playing a packet-stream file back to the calculator.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "formats/packet_stream.h"
#include "link/packets.h"
#include "link/transport.h"
#include "send/exchange.h"
#include "send/senders.h"

namespace calcport::send {

using namespace calcport::link;

namespace {

// What the observer is told of a stored block that is a variable header packet: nothing when it
// is none, or when its layout is not one of the three models'.
std::optional<VariableInfo> VariableOf(std::span<const uint8_t> block) {
  if (block.size() < kHeaderSize || block[1] != CMD_VAR) return std::nullopt;
  const size_t length = std::min<size_t>(Le16At(block, 2), block.size() - kHeaderSize);
  const auto header = ParseVarHeader(block[0], block.subspan(kHeaderSize, length));
  if (!header) return std::nullopt;
  // A TI-92 header counts the data packet's 2-byte size field with the contents.
  const uint32_t size = block[0] == MID_TI92 && header->size >= 2 ? header->size - 2 : header->size;
  return VariableInfo{header->name, header->type, size};
}

// A data block: the acknowledgement of the clear-to-send, then the data packet.
bool IsDataBlock(std::span<const uint8_t> block) {
  return block.size() >= 2 * kHeaderSize && block[1] == CMD_ACK && block[kHeaderSize + 1] == CMD_DATA;
}

}  // namespace

void ReplayPacketStream(Link& link, files::ByteFile& file) {
  // The whole stream is read and checked first, so that a damaged file fails before anything
  // goes on the link.
  const std::vector<std::vector<uint8_t>> blocks = formats::ReadPacketStream(file);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::span<const uint8_t> block = blocks[i];
    if (const auto variable = VariableOf(block)) link.observer->VariableStarted(*variable);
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
    ++i;  // the next block is the refused variable's data block
  }
}

}  // namespace calcport::send
