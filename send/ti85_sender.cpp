// Sending the variables of a TI-85 file, group or single, to a TI-85.
#include <array>
#include <string>
#include <vector>

#include "formats/ti85_file.h"
#include "formats/ti85_reader.h"
#include "link/packets.h"
#include "link/transport.h"
#include "screen/text_ops.h"
#include "send/exchange.h"
#include "send/senders.h"

namespace calcport::send {

using namespace calcport::link;

namespace {

// Each variable's line replaces the one before; the rest of the row is cleared, so that a
// longer name before leaves nothing behind.
void ShowProgress(terminal::TextScreen& screen, const std::string& name) {
  screen.MoveTo(1, 1);
  screen.Write("Sending : ");
  screen.WriteRight(name, 14);
  if (screen.CursorRow() == 1 && screen.CursorColumn() > 1) screen.ClearToEndOfLine();
  screen.EndLine();
}

}  // namespace

void SendTi85File(Link& link, terminal::Console& console, files::ByteFile& file) {
  terminal::TextScreen& screen = console.Screen();
  screen::SetColors(screen, screen::kWhite, screen::kBlue);
  std::array<uint8_t, kPacketBufferSize> buffer;
  formats::Ti85Reader reader(file);
  // The reader hands over an entry with its data, so a variable too large for the packet buffer
  // is turned down before any of its packets goes out, and a file that ends inside an entry
  // fails before that entry's header is sent.
  while (auto entry = reader.Next()) {
    if (entry->data.size() > formats::kTi85MaxVariableData) {
      RefuseVariable(link, console,
                     {"The variable " + ShownName(entry->name) + " holds " +
                          std::to_string(entry->data.size()) + " bytes of data.",
                      "A TI-85 variable can carry at most " +
                          std::to_string(formats::kTi85MaxVariableData) + " bytes.",
                      "The transfer ends here."});
      return;
    }
    const auto size = static_cast<uint16_t>(entry->data.size());
    const std::vector<uint8_t> name(entry->name.begin(), entry->name.end());
    const size_t headerLength =
        BuildTi85VarHeader(std::span(buffer).subspan(kHeaderSize), size, entry->typeCode, name);
    const size_t headerPacket =
        FinishDataPacket(buffer, MID_TI85, CMD_VAR, static_cast<uint16_t>(headerLength));

    link.observer->VariableStarted({entry->name, entry->typeCode, size});
    ShowProgress(screen, entry->name);
    SendBlock(link, std::span<const uint8_t>(buffer).first(headerPacket));
    if (link.AbortFlag) return;
    ReadReply(link);  // the acknowledgement, whatever its command
    if (link.AbortFlag) return;
    const Reply answer = ReadReply(link);
    if (link.AbortFlag) return;
    SendHeader(link, MID_TI85, CMD_ACK, 0);
    if (link.AbortFlag) return;
    if (answer.IsRefusal()) {
      link.observer->VariableRefused(answer.code);
      if (answer.EndsTransfer()) return;  // no end of transmission either
      continue;
    }
    std::copy(entry->data.begin(), entry->data.end(), buffer.begin() + kHeaderSize);
    const size_t dataPacket = FinishDataPacket(buffer, MID_TI85, CMD_DATA, size);
    SendBlock(link, std::span<const uint8_t>(buffer).first(dataPacket));
    if (link.AbortFlag) return;
    ReadReply(link);
    if (link.AbortFlag) return;
    link.observer->VariableDone();
  }
  SendHeader(link, MID_TI85, CMD_EOT, 0);
  if (link.AbortFlag) return;
  ReadReply(link);
}

}  // namespace calcport::send
