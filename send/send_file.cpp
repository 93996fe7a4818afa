// Sending a file to the calculator: the sender is chosen by the file's extension.
#include "send/send.h"

#include "platform/files/byte_file.h"
#include "send/senders.h"

namespace calcport::send {

void SendFile(link::Link& link, terminal::Console& console, const std::string& name) {
  files::ByteFile file = files::ByteFile::OpenForReading(name);
  switch (SendKindOf(name)) {
    case SendKind::kPacketStream: ReplayPacketStream(link, console, file); break;
    case SendKind::kTi85: SendTi85File(link, console, file); break;
    case SendKind::kTi92Record:
      SendTi92File(link, console, file, formats::Ti92Layout::kRecord);
      break;
    case SendKind::kTi92Indexed:
      SendTi92File(link, console, file, formats::Ti92Layout::kIndexed);
      break;
    case SendKind::kText: SendTextFile(link, console, file); break;
    case SendKind::kNone: break;
  }
  file.Close();
}

}  // namespace calcport::send
