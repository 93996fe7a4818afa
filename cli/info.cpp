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
#include "packet/packets.h"
#include "platform/files/byte_file.h"
#include "platform/files/directory.h"
#include "platform/os/errors.h"
#include "send/senders.h"

namespace calcport::cli {
namespace {

using std::string;

using VariableLine = formats::JudgedVariable;

constexpr const char* kReadKinds = ".82_ .85_ .92_ .85? .92P .92F .92G .92@ .txt";

struct FileInfo {
  string kind;   // in words, for the text
  string token;  // the same as one of the documented tokens, for JSON
  string model;
  std::vector<VariableLine> variables;

  void SetKind(const char* words, const char* jsonToken) {
    kind = words;
    token = jsonToken;
  }
};

// The models whose variables live in folders: their variables always carry a folder member in
// JSON, null where the file names none.
bool HasFolders(const string& model) { return model == "TI-92"; }

// The calculators' own names of their variable types.
string TypeName(const string& model, uint8_t type) {
  struct Entry {
    uint8_t code;
    const char* name;
  };
  static constexpr Entry kTi82[] = {
      {0x00, "real"},    {0x01, "list"},           {0x02, "matrix"},
      {0x03, "Y-var"},   {0x05, "program"},        {0x06, "protected program"},
      {0x07, "picture"}, {0x08, "graph database"}, {0x0B, "window settings"},
      {0x0C, "zoom"},    {0x0D, "table setup"}};
  static constexpr Entry kTi85[] = {
      {0, "real"},         {1, "complex"},       {2, "real vector"},
      {3, "complex vector"}, {4, "real list"},   {5, "complex list"},
      {6, "real matrix"},  {7, "complex matrix"}, {8, "real constant"},
      {9, "complex constant"}, {10, "equation"}, {12, "string"},
      {13, "function graph database"}, {14, "polar graph database"},
      {15, "parametric graph database"}, {16, "differential equation graph database"},
      {17, "picture"},     {18, "program"}};
  static constexpr Entry kTi92[] = {
      {0x00, "expression"}, {0x04, "list"},           {0x06, "matrix"},  {0x0A, "data"},
      {0x0B, "text"},       {0x0C, "string"},         {0x0D, "graph database"},
      {0x0E, "figure"},     {0x10, "picture"},        {0x12, "program"}, {0x13, "function"},
      {0x14, "macro"},      {0x1F, "folder"}};
  auto find = [type](const auto& table) -> string {
    for (const Entry& entry : table)
      if (entry.code == type) return entry.name;
    return "other";
  };
  if (model == "TI-82") return find(kTi82);
  if (model == "TI-85") return find(kTi85);
  return find(kTi92);
}

string Upper(string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

string ModelOf(uint8_t machineId) {
  switch (machineId) {
    case packet::MID_TI82: return "TI-82";
    case packet::MID_TI85: return "TI-85";
    case packet::MID_TI92: return "TI-92";
    default: return "unknown";
  }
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
  info.model = ModelOf(verdict.machineId);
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
    case formats::FileKind::kNone: break;
  }
  info.variables = std::move(verdict.variables);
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
  string text = PrintableName(path) + ": " + info.kind + ", " + info.model + ", " + std::to_string(count) +
                (count == 1 ? " variable\n" : " variables\n");
  for (const VariableLine& v : info.variables) {
    const string name = PrintableName(v.folder.empty() ? v.name : v.folder + "\\" + v.name);
    text += "  " + Padded(name, 18) + " " + Hex2(v.type) + " " +
            Padded(TypeName(info.model, v.type), 18) + " " + std::to_string(v.size) + " bytes\n";
  }
  return text;
}

string JsonStart(const string& path) {
  return "{\"format\":" + std::to_string(json::kFormat) + ",\"file\":" + json::Path(path);
}

string JsonReport(const string& path, const FileInfo& info) {
  string text = JsonStart(path) + ",\"kind\":" + json::Bytes(info.token) +
                ",\"model\":" + json::Bytes(info.model) + ",\"variables\":[";
  for (size_t i = 0; i < info.variables.size(); ++i) {
    const VariableLine& v = info.variables[i];
    if (i) text += ",";
    text += "{\"name\":" + json::Bytes(v.name);
    if (HasFolders(info.model))
      text += ",\"folder\":" + (v.folder.empty() ? string("null") : json::Bytes(v.folder));
    text += ",\"type\":" + std::to_string(v.type) + ",\"typeName\":" +
            json::Bytes(TypeName(info.model, v.type)) + ",\"size\":" + std::to_string(v.size) + "}";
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
