// info: what a file holds, as the judge that send and convert ask finds it.
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/json.h"
#include "cli/progress.h"
#include "formats/file_judge.h"
#include "formats/file_kinds.h"
#include "formats/z80_names.h"
#include "packet/models.h"
#include "packet/packets.h"
#include "platform/files/byte_file.h"
#include "platform/files/directory.h"
#include "platform/os/errors.h"
#include "send/senders.h"

namespace calcport::cli {
namespace {

using std::string;

using VariableLine = formats::JudgedVariable;

constexpr const char* kReadKinds =
    ".82_ .85_ .92_ .85? .92@ .txt, and the variable files .82? .83? .8x? .86? .89? .92? .9x? .v2?";

struct FileInfo {
  string kind;   // in words, for the text
  string token;  // the same as one of the documented tokens, for JSON
  const packet::ModelInfo* model = nullptr;  // nullptr: a stream of no known model
  std::vector<VariableLine> variables;

  void SetKind(string words, string jsonToken) {
    kind = std::move(words);
    token = std::move(jsonToken);
  }

  string ModelName() const { return model ? model->name : "unknown"; }
  string TypeName(uint8_t type) const { return model ? packet::TypeName(*model, type) : "other"; }
  // Folders are told for the 68k models, whose variables have them.
  bool HasFolders() const { return model && model->files == packet::FileLayout::kTi68k; }
};

string Upper(string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// What the judge found, with the kind told as the extension names it.
FileInfo Inspect(const string& path, const std::optional<string>& textName) {
  const files::PathParts parts = files::SplitPath(path);
  const string extension = Upper(parts.extension);
  files::ByteFile file = files::ByteFile::OpenForReading(path);
  formats::FileVerdict verdict =
      formats::JudgeFile(file, formats::FileKindOf(path), textName.value_or(parts.base));
  file.Close();
  FileInfo info;
  info.model = verdict.model;
  const bool group = extension.size() == 4 && extension[3] == 'G';
  switch (verdict.kind) {
    case formats::FileKind::kTi85:
      if (extension == ".85G") info.SetKind("TI-85 group file", "ti85-group");
      else info.SetKind("TI-85 variable file", "ti85-variable");
      break;
    case formats::FileKind::kTi92Indexed:
      if (extension == ".92G") info.SetKind("TI-92 group file", "ti92-group");
      else info.SetKind("TI-92 variable file", "ti92-variable");
      break;
    case formats::FileKind::kTi92Record: info.SetKind("TI-92 record file", "ti92-record"); break;
    case formats::FileKind::kPacketStream: info.SetKind("packet stream", "packet-stream"); break;
    case formats::FileKind::kText: info.SetKind("text file", "text"); break;
    case formats::FileKind::kZ80Variable:
    case formats::FileKind::kTi68kVariable:
      // The token is the model's short name, as the command line takes it: "ti83p-variable".
      info.SetKind(info.ModelName() + (group ? " group file" : " variable file"),
                   string(info.model ? info.model->option : "unknown") +
                       (group ? "-group" : "-variable"));
      break;
    case formats::FileKind::kBackupOrFlash:  // refused by the judge
    case formats::FileKind::kNone: break;
  }
  info.variables = std::move(verdict.variables);
  // Token names are told as the calculator shows them ("L1", "Str1").
  if (info.model)
    for (VariableLine& v : info.variables) v.name = formats::SpelledName(*info.model, v.type, v.name);
  return info;
}

string Hex2(uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

string Padded(string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

string TextReport(const string& path, const FileInfo& info) {
  const size_t count = info.variables.size();
  string text = PrintableName(path) + ": " + info.kind + ", " + info.ModelName() + ", " + std::to_string(count) +
                (count == 1 ? " variable\n" : " variables\n");
  for (const VariableLine& v : info.variables) {
    const string name = PrintableName(v.folder.empty() ? v.name : v.folder + "\\" + v.name);
    text += "  " + Padded(name, 18) + " " + Hex2(v.type) + " " +
            Padded(info.TypeName(v.type), 18) + " " + std::to_string(v.size) + " bytes\n";
  }
  return text;
}

string JsonStart(const string& path) {
  return "{\"format\":" + std::to_string(json::kFormat) + ",\"file\":" + json::Path(path);
}

string JsonReport(const string& path, const FileInfo& info) {
  string text = JsonStart(path) + ",\"kind\":" + json::Bytes(info.token) +
                ",\"model\":" + json::Bytes(info.ModelName()) + ",\"variables\":[";
  for (size_t i = 0; i < info.variables.size(); ++i) {
    const VariableLine& v = info.variables[i];
    if (i) text += ",";
    text += "{\"name\":" + json::Bytes(v.name);
    // Always there on a model with folders, null where the file names none.
    if (info.HasFolders())
      text += ",\"folder\":" + (v.folder.empty() ? string("null") : json::Bytes(v.folder));
    text += ",\"type\":" + std::to_string(v.type) + ",\"typeName\":" +
            json::Bytes(info.TypeName(v.type)) + ",\"size\":" + std::to_string(v.size) + "}";
  }
  return text + "]}";
}

string JsonError(const string& path, const string& reason) {
  return JsonStart(path) + ",\"error\":" + json::Bytes(reason) + "}";
}

}  // namespace

int RunInfo(const CommandLine& line, const CommandStreams& streams) {
  bool failed = false;
  if (line.json) streams.out("[");
  for (size_t i = 0; i < line.files.size(); ++i) {
    const string& file = line.files[i];
    if (line.json && i) streams.out(",\n");
    // A file that cannot be told gets its message and its entry, and the next one is read: a
    // directory listing holds files of every kind.
    auto fail = [&](const string& message, const string& reason) {
      failed = true;
      streams.err("calcport: " + PrintableName(message) + "\n");
      if (line.json) streams.out(JsonError(file, reason));
    };
    if (send::SendKindOf(file) == send::SendKind::kNone) {
      const string reason =
          file == "-" ? string("info reads named files only: the kind comes from the extension")
                      : string("not a kind of file Calcport reads (") + kReadKinds + ")";
      fail(file + ": " + reason, reason);
      continue;
    }
    try {
      const FileInfo info = Inspect(file, line.name);
      streams.out(line.json ? JsonReport(file, info) : TextReport(file, info));
    } catch (const os::FileError& error) {
      fail(error.what(), error.Reason());
    }
  }
  if (line.json) streams.out("]\n");
  return failed ? 1 : 0;
}

}  // namespace calcport::cli
