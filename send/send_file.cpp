// Sending a file to the calculator: the sender is chosen by the file's extension.
#include "send/send.h"

#include <string>
#include <vector>

#include "formats/damaged_file.h"
#include "formats/file_judge.h"
#include "formats/standard_files.h"
#include "platform/files/byte_file.h"
#include "send/senders.h"

namespace calcport::send {

bool JudgedSendable(link::Link& link, terminal::Console& console, files::ByteFile& file,
                    SendKind kind, std::string_view textName) {
  try {
    formats::JudgeFile(file, kind, textName);
  } catch (const formats::RefusedFile& refused) {
    std::vector<std::string> lines = refused.Lines();
    lines.push_back("Nothing was sent.");
    RefuseFile(link, console, lines);
    return false;
  }
  file.Seek(0);
  return true;
}

void SendFile(link::Link& link, terminal::Console& console, const std::string& name) {
  files::ByteFile file = files::ByteFile::OpenForReading(name);
  // The whole file is checked first, as the calculator checks what it receives. A text is
  // judged once its name has been typed, so that the prompt comes first as always.
  const SendKind kind = SendKindOf(name);
  if (kind != SendKind::kNone && kind != SendKind::kText &&
      !JudgedSendable(link, console, file, kind, "")) {
    file.Close();
    return;
  }
  switch (kind) {
    case SendKind::kPacketStream: ReplayPacketStream(link, console, file); break;
    case SendKind::kTi85: SendTi85File(link, console, file); break;
    case SendKind::kTi92Record:
      SendTi92File(link, console, file, formats::Ti92Layout::kRecord);
      break;
    case SendKind::kTi92Indexed:
      SendTi92File(link, console, file, formats::Ti92Layout::kIndexed);
      break;
    case SendKind::kText: SendTextFile(link, console, file); break;
    case SendKind::kZ80Variable:
    case SendKind::kTi68kVariable:
      // The judge found the model by the extension.
      SendStandardFile(link, console, file, *formats::ModelOfFileName(name));
      break;
    case SendKind::kBackupOrFlash:  // turned down by the judge
    case SendKind::kNone: break;
  }
  file.Close();
}

}  // namespace calcport::send
