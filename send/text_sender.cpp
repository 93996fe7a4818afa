// Sending a text file to a TI-92 as one text variable.
#include <string>

#include "formats/text_variable.h"
#include "formats/ti92_packets.h"
#include "packet/packets.h"
#include "screen/name_prompt.h"
#include "send/exchange.h"
#include "send/senders.h"

namespace calcport::send {

using namespace calcport::link;
using namespace calcport::packet;

void SendTextFile(Link& link, terminal::Console& console, files::ByteFile& file) {
  const std::string name = screen::AskVariableName(console);
  if (name.empty()) return;  // the prompt was cancelled: nothing goes to the calculator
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
  if (!JudgedSendable(link, console, file, SendKind::kText, name)) return;
  const formats::Ti92Variable variable = formats::EncodeTextFile(file, name);
  // The one variable may be refused, whatever the code: the transfer still ends properly.
  Answers answers(link, console);
  const VariableOutcome outcome = SendTi92Variable(answers, link, variable);
  if (outcome == VariableOutcome::kAborted) return;
  EndTransmission(answers, link, MID_TI92);
}

}  // namespace calcport::send
