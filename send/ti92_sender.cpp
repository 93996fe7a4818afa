// Sending the variables of a TI-92 file, either layout, to a TI-92.
#include <array>
#include <memory>
#include <string>

#include "formats/ti92_packets.h"
#include "link/packets.h"
#include "link/transport.h"
#include "send/exchange.h"
#include "send/senders.h"

namespace calcport::send {

using namespace calcport::link;

void SendTi92File(Link& link, terminal::Console& console, files::ByteFile& file,
                  formats::Ti92Layout layout) {
  std::array<uint8_t, kPacketBufferSize> buffer;
  const std::unique_ptr<formats::Ti92Reader> reader = formats::ReadTi92File(file, layout);
  while (auto variable = reader->Next()) {
    if (variable->Size() > formats::kTi92MaxContents) {
      RefuseVariable(link, console,
                     {"The variable " + ShownName(variable->name) + " holds " +
                          std::to_string(variable->Size()) + " bytes.",
                      "A TI-92 variable can carry at most " +
                          std::to_string(formats::kTi92MaxContents) + " bytes.",
                      "The transfer ends here."});
      return;
    }
    const size_t headerSize = formats::BuildTi92HeaderPacket(buffer, *variable);
    link.observer->VariableStarted(
        {variable->name, variable->typeCode, static_cast<uint32_t>(variable->Size())});
    SendBlock(link, std::span<const uint8_t>(buffer).first(headerSize));
    if (link.AbortFlag) return;
    ReadReply(link);  // the acknowledgement
    if (link.AbortFlag) return;
    const Reply answer = ReadReply(link);
    if (link.AbortFlag) return;
    if (answer.IsRefusal()) {
      // Answered as the TI-85 sender answers one: code 1 ends the transfer, any other code
      // refuses this variable alone.
      link.observer->VariableRefused(answer.code);
      SendHeader(link, MID_TI92, CMD_ACK, 0);
      if (link.AbortFlag || answer.EndsTransfer()) return;
      continue;
    }
    const size_t blockSize = formats::BuildTi92DataBlock(buffer, *variable);
    SendBlock(link, std::span<const uint8_t>(buffer).first(blockSize));
    if (link.AbortFlag) return;
    ReadReply(link);
    if (link.AbortFlag) return;
    link.observer->VariableDone();
  }
  const size_t endSize = formats::BuildTi92EndPacket(buffer);
  SendBlock(link, std::span<const uint8_t>(buffer).first(endSize));
  if (link.AbortFlag) return;
  ReadReply(link);
}

}  // namespace calcport::send
