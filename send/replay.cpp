// Playing a packet-stream file back to the calculator.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "formats/packet_stream.h"
#include "link/transport.h"
#include "packet/packets.h"
#include "send/exchange.h"
#include "send/senders.h"

namespace calcport::send {

using namespace calcport::link;
using namespace calcport::packet;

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

// The last packet of a block (whole packets, as ReadPacketStream checked): what the calculator
// acknowledges, and what a checksum error has sent again.
std::span<const uint8_t> LastPacket(std::span<const uint8_t> block) {
  for (size_t at = 0;;) {
    const size_t size = formats::PacketLength(block.subspan(at));
    if (size == 0 || at + size >= block.size()) return block.subspan(at);
    at += size;
  }
}

}  // namespace

void ReplayPacketStream(Link& link, terminal::Console& console, files::ByteFile& file) {
  // The whole stream is read and checked first, so that a damaged file fails before anything
  // goes on the link.
  const std::vector<std::vector<uint8_t>> blocks = formats::ReadPacketStream(file);
  Answers answers(link, console);
  std::string name;  // of the variable whose blocks are going out, for messages
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::span<const uint8_t> block = blocks[i];
    if (const auto variable = VariableOf(block)) {
      link.observer->VariableStarted(*variable);
      name = ShownName(variable->name);
    } else if (block.size() >= 2 && block[1] == CMD_VAR) {
      name = "block " + std::to_string(i + 1);  // a header of no layout the program knows
    }
    // An empty block sends nothing: there the sender waits for the clear-to-send.
    if (block.empty()) {
      const std::optional<Reply> reply = answers.ReadClearance("the header of " + name);
      if (!reply) return;
      if (!reply->IsRefusal()) continue;
      link.observer->VariableRefused(reply->code);
      // The acknowledgement echoes the machine id of the refusal: the stream may hold packets
      // of any model.
      SendHeader(link, reply->header.machineId, CMD_ACK, 0);
      if (link.AbortFlag || reply->EndsTransfer()) return;
      ++i;  // the next block is the refused variable's data block
      continue;
    }
    const std::span<const uint8_t> last = LastPacket(block);
    std::string what = "block " + std::to_string(i + 1) + " of the file";
    if (last.size() >= 2 && last[1] == CMD_VAR) what = "the header of " + name;
    if (last.size() >= 2 && last[1] == CMD_DATA) what = "the data of " + name;
    if (last.size() >= 2 && last[1] == CMD_EOT) what = "the end of transmission";
    if (!answers.SendAcknowledged(block, last, what)) return;
    if (IsDataBlock(block)) link.observer->VariableDone();
  }
}

}  // namespace calcport::send
