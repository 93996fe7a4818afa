// The judge of a calculator file: the readers of every kind, the checks a calculator makes and
// the bounds of what it can take.
#include "formats/file_judge.h"

#include <string>
#include <utility>

#include "formats/damaged_file.h"
#include "formats/packet_stream.h"
#include "formats/text_variable.h"
#include "formats/ti85_reader.h"
#include "formats/standard_files.h"
#include "formats/ti68k_file.h"
#include "formats/ti92_file.h"
#include "formats/z80_file.h"
#include "formats/variable_names.h"
#include "platform/files/directory.h"
#include "platform/os/errors.h"

namespace calcport::formats {
namespace {

using std::string;

// Turns a calculator file of any supported kind into one list of variables with their types and
// sizes, or throws the reason it is refused. JudgeFile rewinds the file and picks a branch by
// kind; the branch names the machine and model and appends to the shared verdict. Variable
// contents are read for checking and measuring but are not kept in the verdict. A single oversized
// variable in a file that is checked by size refuses the whole file, so a caller never gets a
// partial list.
RefusedFile TooLarge(const string& path, const string& what, const string& limit) {
  return RefusedFile(path, {what, limit});
}

void JudgeTi85(files::ByteFile& file, FileVerdict& verdict) {
  verdict.machineId = packet::MID_TI85;
  verdict.model = &packet::InfoOf(packet::Model::kTi85);
  Ti85Reader reader(file);
  while (auto entry = reader.Next()) {
    // Data of exactly the limit passes. The check precedes the push because the message needs the
    // name, which is moved into the verdict below.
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

// Serves the TI-92's own files and the standard 68k files alike. The caller must have set
// verdict.model, which is dereferenced at once for the wording of the refusal.
void JudgeTi68k(Ti92Reader& reader, const string& path, FileVerdict& verdict) {
  const string model = verdict.model->name;
  while (auto variable = reader.Next()) {
    if (variable->Size() > kTi92MaxContents)
      throw TooLarge(path,
                     "The variable " + ShownName(variable->name) + " holds " +
                         std::to_string(variable->Size()) + " bytes.",
                     "A " + model + " variable can carry at most " +
                         std::to_string(kTi92MaxContents) + " bytes.");
    verdict.variables.push_back({std::move(variable->folder), std::move(variable->name),
                                 variable->typeCode, static_cast<uint32_t>(variable->Size())});
  }
}

// Needs verdict.model set, since the reader is built for that model. The size limit is the same
// constant as for the TI-85, and the folder stays empty.
void JudgeZ80(files::ByteFile& file, FileVerdict& verdict) {
  Z80FileReader reader(file, *verdict.model);
  while (auto variable = reader.Next()) {
    if (variable->data.size() > kTi85MaxVariableData)
      throw TooLarge(file.Path(),
                     "The variable " + ShownName(variable->name) + " holds " +
                         std::to_string(variable->data.size()) + " bytes of data.",
                     "A " + string(verdict.model->name) + " variable can carry at most " +
                         std::to_string(kTi85MaxVariableData) + " bytes.");
    verdict.variables.push_back({"", std::move(variable->name), variable->type,
                                 static_cast<uint32_t>(variable->data.size())});
  }
}

void JudgeStandard(files::ByteFile& file, FileKind kind, FileVerdict& verdict) {
  // The model comes from the file's name, not its contents. It can be null, so it is tested before
  // anything below dereferences it.
  verdict.model = ModelOfFileName(file.Path());
  if (!verdict.model) throw os::FileError(file.Path(), "not a calculator file");
  verdict.machineId = verdict.model->calculatorId;
  // Refused by name alone, before a reader is built: a final 'b' in either case is reported as a
  // backup, any other letter as flash.
  if (kind == FileKind::kBackupOrFlash) {
    // The extension's letter tells which: 'b' a backup, the others flash objects.
    const char letter = files::SplitPath(file.Path()).extension.back();
    throw NotAVariable(file.Path(), *verdict.model,
                       letter == 'b' || letter == 'B' ? packet::TypeClass::kBackup
                                                      : packet::TypeClass::kFlash);
  }
  if (kind == FileKind::kZ80Variable) return JudgeZ80(file, verdict);
  Ti68kFileReader reader(file, *verdict.model);
  JudgeTi68k(reader, file.Path(), verdict);
}

void JudgeStream(files::ByteFile& file, FileVerdict& verdict) {
  const std::vector<std::vector<uint8_t>> blocks = ReadPacketStream(file);
  // Returning with no variables is enough here: JudgeFile refuses an empty verdict.
  if (blocks.empty()) return;
  // The first byte of the first block gives the machine for the whole verdict, while the loop
  // below goes by the machine id of each variable. The model may be null for an unknown id, so
  // nothing in this function dereferences it.
  verdict.machineId = blocks.front().front();
  verdict.model = packet::ModelOfCalculatorId(verdict.machineId);
  for (const StreamVariable& variable : StreamVariables(blocks)) {
    const packet::VarHeader& header = variable.header;
    if (variable.machineId != packet::MID_TI92) {
      verdict.variables.push_back({"", header.name, header.type, header.size});
      continue;
    }
    // A TI-92 header counts the data packet's 2-byte size field with the contents, and names
    // the variable with its folder.
    const uint32_t size = header.size >= 2 ? header.size - 2 : 0;
    // The split is at the last backslash: main\x gives folder "main" and name "x". A name without
    // one is kept whole, with an empty folder.
    const size_t slash = header.name.rfind('\\');
    if (slash == string::npos)
      verdict.variables.push_back({"", header.name, header.type, size});
    else
      verdict.variables.push_back(
          {header.name.substr(0, slash), header.name.substr(slash + 1), header.type, size});
  }
}

// The text is judged by what it becomes once encoded, so the size recorded is that of the encoded
// variable and not of the file on disk.
void JudgeText(files::ByteFile& file, std::string_view textName, FileVerdict& verdict) {
  verdict.machineId = packet::MID_TI92;
  verdict.model = &packet::InfoOf(packet::Model::kTi92);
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
  // The caller may hand the file over at any position, and the branches below do not rewind it
  // themselves.
  file.Seek(0);
  switch (kind) {
    case FileKind::kTi85: JudgeTi85(file, verdict); break;
    case FileKind::kTi92Indexed:
    case FileKind::kTi92Record:
      verdict.machineId = packet::MID_TI92;
      verdict.model = &packet::InfoOf(packet::Model::kTi92);
      // What ReadTi92File returns is a temporary that lasts until the end of this statement, and
      // so through the whole of JudgeTi68k.
      JudgeTi68k(*ReadTi92File(file, kind == FileKind::kTi92Indexed ? Ti92Layout::kIndexed
                                                                     : Ti92Layout::kRecord),
                 file.Path(), verdict);
      break;
    case FileKind::kZ80Variable:
    case FileKind::kTi68kVariable:
    case FileKind::kBackupOrFlash: JudgeStandard(file, kind, verdict); break;
    case FileKind::kPacketStream: JudgeStream(file, verdict); break;
    case FileKind::kText: JudgeText(file, textName, verdict); break;
    // A file of no known kind has no reader, so it is refused with the same words as a standard
    // file whose name gives no model.
    case FileKind::kNone: throw os::FileError(file.Path(), "not a calculator file");
  }
  // A transfer of no variable would be an end of transmission alone: nothing for a calculator.
  if (verdict.variables.empty()) throw RefusedFile(file.Path(), {"The file holds no variable."});
  return verdict;
}

}  // namespace calcport::formats
