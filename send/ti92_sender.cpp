// Sending the variables of a TI-92 file, either layout, to a TI-92.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "formats/ti92_packets.h"
#include "packet/packets.h"
#include "send/exchange.h"
#include "send/senders.h"

namespace calcport::send {

using namespace calcport::link;
using namespace calcport::packet;

VariableOutcome SendTi92Variable(Answers& answers, Link& link,
                                 const formats::Ti92Variable& variable) {
  std::array<uint8_t, formats::Ti92HeaderPacketSize(255)> header;
  std::array<uint8_t, kPacketBufferSize> block;
  const size_t headerSize = formats::BuildTi92HeaderPacket(header, variable);
  const size_t blockSize = formats::BuildTi92DataBlock(block, variable);
  // The data block begins with the acknowledgement of the clear-to-send, which the exchange
  // sends itself.
  return SendVariable(
      answers, link,
      {MID_TI92,
       {variable.name, variable.typeCode, static_cast<uint32_t>(variable.Size())},
       std::span<const uint8_t>(header).first(headerSize),
       std::span<const uint8_t>(block).subspan(kHeaderSize, blockSize - kHeaderSize)});
}

void SendTi92File(Link& link, terminal::Console& console, files::ByteFile& file,
                  formats::Ti92Layout layout) {
  // The whole file is read and checked first: a damaged file, or one with a variable too large
  // for one packet, is turned down before anything goes on the link.
  std::vector<formats::Ti92Variable> variables;
  const std::unique_ptr<formats::Ti92Reader> reader = formats::ReadTi92File(file, layout);
  while (auto variable = reader->Next()) {
    if (variable->Size() > formats::kTi92MaxContents) {
      RefuseFile(link, console,
                 {"The variable " + ShownName(variable->name) + " holds " +
                      std::to_string(variable->Size()) + " bytes.",
                  "A TI-92 variable can carry at most " +
                      std::to_string(formats::kTi92MaxContents) + " bytes.",
                  "Nothing was sent."});
      return;
    }
    variables.push_back(std::move(*variable));
  }

  Answers answers(link, console);
  for (const formats::Ti92Variable& variable : variables) {
    const VariableOutcome outcome = SendTi92Variable(answers, link, variable);
    // Code 1 ends the transfer; any other code refuses this variable alone.
    if (outcome == VariableOutcome::kAborted || outcome == VariableOutcome::kTransferEnded) return;
  }
  EndTransmission(answers, link, MID_TI92);
}

}  // namespace calcport::send
