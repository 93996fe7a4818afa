// Sending a file to the calculator: the sender is chosen by the file's extension.
#include "send/send.h"

#include <cctype>

#include "platform/files/byte_file.h"
#include "platform/files/directory.h"
#include "send/senders.h"

namespace calcport::send {

namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

}  // namespace

SendKind SendKindOf(std::string_view fileName) {
  const std::string extension = Upper(files::SplitPath(fileName).extension);
  // Extensions have at most four characters, the dot included. The packet-stream test comes
  // first, so ".85_" is replayed and not read as a TI-85 file.
  if (extension.size() > 4) return SendKind::kNone;
  if (extension.size() == 4 && extension[3] == '_') return SendKind::kPacketStream;
  if (extension.starts_with(".85")) return SendKind::kTi85;
  if (extension == ".92@") return SendKind::kTi92Record;
  if (extension == ".92G" || extension == ".92F" || extension == ".92P")
    return SendKind::kTi92Indexed;
  if (extension == ".TXT") return SendKind::kText;
  return SendKind::kNone;
}

void SendFile(link::Link& link, terminal::Console& console, const std::string& name) {
  files::ByteFile file = files::ByteFile::OpenForReading(name);
  switch (SendKindOf(name)) {
    case SendKind::kPacketStream: ReplayPacketStream(link, file); break;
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
