// Sending the variables of a TI-85 file, group or single, to a TI-85.
#include <array>
#include <string>
#include <vector>

#include "formats/ti85_file.h"
#include "formats/ti85_reader.h"
#include "packet/packets.h"
#include "screen/text_ops.h"
#include "send/exchange.h"
#include "send/senders.h"

namespace calcport::send {

using namespace calcport::link;
using namespace calcport::packet;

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
  // The whole file is read and checked first: a damaged file, or one with a variable too large
  // for the packet buffer, is turned down before anything goes on the link.
  std::vector<formats::Ti85Entry> entries;
  formats::Ti85Reader reader(file);
  while (auto entry = reader.Next()) {
    if (entry->data.size() > formats::kTi85MaxVariableData) {
      RefuseFile(link, console,
                 {"The variable " + ShownName(entry->name) + " holds " +
                      std::to_string(entry->data.size()) + " bytes of data.",
                  "A TI-85 variable can carry at most " +
                      std::to_string(formats::kTi85MaxVariableData) + " bytes.",
                  "Nothing was sent."});
      return;
    }
    entries.push_back(std::move(*entry));
  }

  Answers answers(link, console);
  std::array<uint8_t, kHeaderSize + 4 + 255 + kChecksumSize> header;
  std::array<uint8_t, kPacketBufferSize> data;
  for (const formats::Ti85Entry& entry : entries) {
    const auto size = static_cast<uint16_t>(entry.data.size());
    const std::vector<uint8_t> name(entry.name.begin(), entry.name.end());
    const size_t headerLength =
        BuildTi85VarHeader(std::span(header).subspan(kHeaderSize), size, entry.typeCode, name);
    const size_t headerPacket =
        FinishDataPacket(header, MID_TI85, CMD_VAR, static_cast<uint16_t>(headerLength));
    std::copy(entry.data.begin(), entry.data.end(), data.begin() + kHeaderSize);
    const size_t dataPacket = FinishDataPacket(data, MID_TI85, CMD_DATA, size);

    ShowProgress(screen, entry.name);
    const VariableOutcome outcome =
        SendVariable(answers, link,
                     {MID_TI85,
                      {entry.name, entry.typeCode, size},
                      std::span<const uint8_t>(header).first(headerPacket),
                      std::span<const uint8_t>(data).first(dataPacket)});
    // Refused with code 1, the transfer has ended: no end of transmission either.
    if (outcome == VariableOutcome::kAborted || outcome == VariableOutcome::kTransferEnded) return;
  }
  EndTransmission(answers, link, MID_TI85);
}

}  // namespace calcport::send
