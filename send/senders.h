// The senders behind SendFile, one per kind of file. Each takes the file open for reading at its
// start and leaves it open; the outcome is link.AbortFlag and what the calculator received.
// A failed file operation throws FileError; what went to the calculator before stays sent.
#pragma once

#include <string_view>

#include "formats/file_kinds.h"
#include "formats/ti92_file.h"
#include "link/link.h"
#include "packet/models.h"
#include "platform/files/byte_file.h"
#include "platform/terminal/console.h"
#include "send/exchange.h"

namespace calcport::send {

// The kinds of file SendFile knows, by extension without regard to letter case.
using SendKind = formats::FileKind;
inline SendKind SendKindOf(std::string_view fileName) { return formats::FileKindOf(fileName); }

// Plays a packet-stream file back block by block, reading one reply after each block.
void ReplayPacketStream(link::Link& link, terminal::Console& console, files::ByteFile& file);

// Every entry of a TI-85 file, group or single, in one transfer; a progress line per variable.
void SendTi85File(link::Link& link, terminal::Console& console, files::ByteFile& file);

// The text file as one TI-92 text variable under a name that the user types.
void SendTextFile(link::Link& link, terminal::Console& console, files::ByteFile& file);

// One TI-92 variable through the exchange every sender shares.
VariableOutcome SendTi92Variable(Answers& answers, link::Link& link,
                                 const formats::Ti92Variable& variable);

// Every variable of a TI-92 file, in one transfer.
void SendTi92File(link::Link& link, terminal::Console& console, files::ByteFile& file,
                  formats::Ti92Layout layout);

// Every variable of a standard file of a model that has no sender of its own above (the TI-82,
// TI-83, TI-83 Plus, TI-86, TI-89, TI-92 Plus and Voyage 200), in one transfer: headers in the
// model's layout, packets under the PC's id of the model.
void SendStandardFile(link::Link& link, terminal::Console& console, files::ByteFile& file,
                      const packet::ModelInfo& model);

// Judges the file, open for reading, before anything goes on the link: a damaged file fails with
// FileError; one that no calculator would take is turned down in a notice (RefuseFile) and gives
// false. True leaves the file at its start.
bool JudgedSendable(link::Link& link, terminal::Console& console, files::ByteFile& file,
                    SendKind kind, std::string_view textName);

}  // namespace calcport::send
