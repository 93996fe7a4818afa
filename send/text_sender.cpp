// Sending a text file to a TI-92 as one text variable.
#include <array>
#include <string>

#include "formats/text_variable.h"
#include "formats/ti92_packets.h"
#include "link/packets.h"
#include "screen/name_prompt.h"
#include "send/exchange.h"
#include "send/senders.h"

namespace calcport::send {

using namespace calcport::link;

void SendTextFile(Link& link, terminal::Console& console, files::ByteFile& file) {
  const std::string name = screen::AskVariableName(console);
  const formats::Ti92Variable variable = formats::EncodeTextFile(file, name);
  // The whole variable is built before the link is used, so a text that cannot be sent is
  // turned down with nothing sent for it.
  if (name.size() > formats::kMaxTextVariableName) {
    RefuseFile(link, console,
                   {"The variable name has " + std::to_string(name.size()) + " characters.",
                    "A text variable's name may have at most " +
                        std::to_string(formats::kMaxTextVariableName) + ".",
                    "Nothing was sent."});
    return;
  }
  if (variable.Size() > formats::kTi92MaxContents) {
    RefuseFile(link, console,
                   {"The text of " + ShownName(file.Path()) + " encodes to " +
                        std::to_string(variable.Size() - 5) + " bytes.",
                    "A text variable can hold at most " +
                        std::to_string(formats::kMaxEncodedText) + " bytes.",
                    "Nothing was sent."});
    return;
  }
  std::array<uint8_t, formats::Ti92HeaderPacketSize(formats::kMaxTextVariableName)> header;
  const size_t headerSize = formats::BuildTi92HeaderPacket(header, variable);
  std::array<uint8_t, kPacketBufferSize> block;
  const size_t blockSize = formats::BuildTi92DataBlock(block, variable);

  // The one variable may be refused, whatever the code: the transfer still ends properly.
  const VariableOutcome outcome = SendVariable(
      link, {MID_TI92,
             {variable.name, variable.typeCode, static_cast<uint32_t>(variable.Size())},
             std::span<const uint8_t>(header).first(headerSize),
             std::span<const uint8_t>(block).subspan(kHeaderSize, blockSize - kHeaderSize)});
  if (outcome == VariableOutcome::kAborted) return;
  EndTransmission(link, MID_TI92);
}

}  // namespace calcport::send
