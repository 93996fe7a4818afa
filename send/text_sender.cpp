// Sending a text file to a TI-92 as one text variable.
#include <array>
#include <string>

#include "formats/text_variable.h"
#include "formats/ti92_packets.h"
#include "link/packets.h"
#include "link/transport.h"
#include "screen/name_prompt.h"
#include "send/exchange.h"
#include "send/senders.h"

namespace calcport::send {

using namespace calcport::link;

void SendTextFile(Link& link, terminal::Console& console, files::ByteFile& file) {
  const std::string name = screen::AskVariableName(console);
  if (name.empty()) return;  // the prompt was cancelled: nothing goes to the calculator
  const formats::Ti92Variable variable = formats::EncodeTextFile(file, name);
  // The whole variable is built before the link is used, so a text that cannot be sent is
  // turned down with nothing sent for it.
  if (name.size() > formats::kMaxTextVariableName) {
    RefuseVariable(link, console,
                   {"The variable name has " + std::to_string(name.size()) + " characters.",
                    "A text variable's name may have at most " +
                        std::to_string(formats::kMaxTextVariableName) + ".",
                    "Nothing was sent."});
    return;
  }
  if (variable.Size() > formats::kTi92MaxContents) {
    RefuseVariable(link, console,
                   {"The text of " + ShownName(file.Path()) + " encodes to " +
                        std::to_string(variable.Size() - 5) + " bytes.",
                    "A text variable can hold at most " +
                        std::to_string(formats::kMaxEncodedText) + " bytes.",
                    "Nothing was sent."});
    return;
  }
  std::array<uint8_t, formats::Ti92HeaderPacketSize(formats::kMaxTextVariableName)> header;
  const size_t headerSize = formats::BuildTi92HeaderPacket(header, variable);
  std::array<uint8_t, kPacketBufferSize> buffer;
  const size_t blockSize = formats::BuildTi92DataBlock(buffer, variable);

  link.observer->VariableStarted(
      {variable.name, variable.typeCode, static_cast<uint32_t>(variable.Size())});
  for (size_t i = 0; i < headerSize; ++i) {
    SendByte(link, header[i]);
    if (link.AbortFlag) return;
  }
  ReadReply(link);  // the acknowledgement
  if (link.AbortFlag) return;
  const Reply answer = ReadReply(link);
  if (link.AbortFlag) return;
  if (answer.IsRefusal()) {
    // The one variable is refused, whatever the code: the transfer still ends properly.
    link.observer->VariableRefused(answer.code);
    SendHeader(link, MID_TI92, CMD_ACK, 0);
    if (link.AbortFlag) return;
  } else {
    SendBlock(link, std::span<const uint8_t>(buffer).first(blockSize));
    if (link.AbortFlag) return;
    ReadReply(link);
    if (link.AbortFlag) return;
    link.observer->VariableDone();
  }
  SendHeader(link, MID_TI92, CMD_EOT, 0);
  if (link.AbortFlag) return;
  ReadReply(link);
}

}  // namespace calcport::send
