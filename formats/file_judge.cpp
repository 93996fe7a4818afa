// The judge of a calculator file: the readers of every kind, the checks a calculator makes and
// the bounds of what it can take.
#include "formats/file_judge.h"

#include <string>
#include <utility>

#include "formats/damaged_file.h"
#include "formats/packet_stream.h"
#include "formats/text_variable.h"
#include "formats/ti85_reader.h"
#include "formats/ti92_file.h"
#include "formats/variable_names.h"
#include "platform/os/errors.h"

namespace calcport::formats {
namespace {

using std::string;

RefusedFile TooLarge(const string& path, const string& what, const string& limit) {
  return RefusedFile(path, {what, limit});
}

void JudgeTi85(files::ByteFile& file, FileVerdict& verdict) {
  verdict.machineId = packet::MID_TI85;
  Ti85Reader reader(file);
  while (auto entry = reader.Next()) {
    if (entry->data.size() > kTi85MaxVariableData)
      throw TooLarge(file.Path(),
                     "The variable " + ShownName(entry->name) + " holds " +
                         std::to_string(entry->data.size()) + " bytes of data.",
                     "A TI-85 variable can carry at most " +
                         std::to_string(kTi85MaxVariableData) + " bytes.");
    verdict.variables.push_back({"", std::move(entry->name), entry->typeCode,
                                 static_cast<uint32_t>(entry->data.size())});
  }
}

// The folder of each variable of an indexed file: the 8-byte folder field of the header (at 10)
// until the entry table names a folder (type 0x1F), then that folder for the entries behind it.
std::vector<string> Ti92Folders(files::ByteFile& file) {
  auto field = [](const std::vector<uint8_t>& bytes) {
    string text(bytes.begin(), bytes.end());
    return text.substr(0, text.find('\0'));
  };
  file.Seek(10);
  string folder = field(file.Read(8));
  file.Seek(58);
  const std::vector<uint8_t> count = file.Read(2);
  const unsigned entries = count[0] | count[1] << 8;
  std::vector<string> folders;
  for (unsigned i = 0; i < entries; ++i) {
    file.Seek(60 + 16 * uint64_t{i} + 4);
    const string name = field(file.Read(8));
    if (file.ReadByte() == kTi92FolderType) folder = name;
    else folders.push_back(folder);
  }
  return folders;
}

void JudgeTi92(files::ByteFile& file, Ti92Layout layout, FileVerdict& verdict) {
  verdict.machineId = packet::MID_TI92;
  const auto reader = ReadTi92File(file, layout);
  while (auto variable = reader->Next()) {
    if (variable->Size() > kTi92MaxContents)
      throw TooLarge(file.Path(),
                     "The variable " + ShownName(variable->name) + " holds " +
                         std::to_string(variable->Size()) + " bytes.",
                     "A TI-92 variable can carry at most " + std::to_string(kTi92MaxContents) +
                         " bytes.");
    verdict.variables.push_back({"", std::move(variable->name), variable->typeCode,
                                 static_cast<uint32_t>(variable->Size())});
  }
  if (layout != Ti92Layout::kIndexed) return;
  const std::vector<string> folders = Ti92Folders(file);
  for (size_t i = 0; i < verdict.variables.size() && i < folders.size(); ++i)
    verdict.variables[i].folder = folders[i];
}

void JudgeStream(files::ByteFile& file, FileVerdict& verdict) {
  const std::vector<std::vector<uint8_t>> blocks = ReadPacketStream(file);
  if (blocks.empty()) return;
  verdict.machineId = blocks.front().front();
  for (const StreamVariable& variable : StreamVariables(blocks)) {
    const packet::VarHeader& header = variable.header;
    if (variable.machineId != packet::MID_TI92) {
      verdict.variables.push_back({"", header.name, header.type, header.size});
      continue;
    }
    // A TI-92 header counts the data packet's 2-byte size field with the contents, and names
    // the variable with its folder.
    const uint32_t size = header.size >= 2 ? header.size - 2 : 0;
    const size_t slash = header.name.rfind('\\');
    if (slash == string::npos)
      verdict.variables.push_back({"", header.name, header.type, size});
    else
      verdict.variables.push_back(
          {header.name.substr(0, slash), header.name.substr(slash + 1), header.type, size});
  }
}

void JudgeText(files::ByteFile& file, std::string_view textName, FileVerdict& verdict) {
  verdict.machineId = packet::MID_TI92;
  const Ti92Variable variable = EncodeTextFile(file, string(textName));
  // Encoding stops once the text is past the limit: its size would only be where it stopped.
  if (variable.Size() > kTi92MaxContents)
    throw TooLarge(file.Path(),
                   "The text encodes to more than " + std::to_string(kMaxEncodedText) + " bytes.",
                   "A text variable can hold at most " + std::to_string(kMaxEncodedText) +
                       " bytes.");
  verdict.variables.push_back(
      {"", variable.name, variable.typeCode, static_cast<uint32_t>(variable.Size())});
}

}  // namespace

FileVerdict JudgeFile(files::ByteFile& file, FileKind kind, std::string_view textName) {
  FileVerdict verdict;
  verdict.kind = kind;
  file.Seek(0);
  switch (kind) {
    case FileKind::kTi85: JudgeTi85(file, verdict); break;
    case FileKind::kTi92Indexed: JudgeTi92(file, Ti92Layout::kIndexed, verdict); break;
    case FileKind::kTi92Record: JudgeTi92(file, Ti92Layout::kRecord, verdict); break;
    case FileKind::kPacketStream: JudgeStream(file, verdict); break;
    case FileKind::kText: JudgeText(file, textName, verdict); break;
    case FileKind::kNone: throw os::FileError(file.Path(), "not a calculator file");
  }
  // A transfer of no variable would be an end of transmission alone: nothing for a calculator.
  if (verdict.variables.empty()) throw RefusedFile(file.Path(), {"The file holds no variable."});
  return verdict;
}

}  // namespace calcport::formats
