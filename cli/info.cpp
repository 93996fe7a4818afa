// info: what a file holds, as the judge that send and convert ask finds it.
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"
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

struct FileInfo {
  string kind;
  const packet::ModelInfo* model = nullptr;  // nullptr: a stream of no known model
  std::vector<VariableLine> variables;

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
      info.kind = extension == ".85G" ? "TI-85 group file" : "TI-85 variable file";
      break;
    case formats::FileKind::kTi92Indexed:
      info.kind = extension == ".92G" ? "TI-92 group file" : "TI-92 variable file";
      break;
    case formats::FileKind::kTi92Record: info.kind = "TI-92 record file"; break;
    case formats::FileKind::kPacketStream: info.kind = "packet stream"; break;
    case formats::FileKind::kText: info.kind = "text file"; break;
    case formats::FileKind::kZ80Variable:
    case formats::FileKind::kTi68kVariable:
      info.kind = info.ModelName() + (group ? " group file" : " variable file");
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

// A JSON string, quotes and backslashes escaped, every control character written as \u00XX.
// Names are bytes in the calculator's character codes, not UTF-8: every byte outside printable
// ASCII is written as \u00XX too, so that the output is always valid JSON and the bytes can be
// recovered. Text that is well-formed UTF-8 (`utf8`) keeps its characters as they stand, but for
// C1 (U+0080 to U+009F, which some terminals obey), which is escaped as well: it decodes to the
// same characters.
string Json(const string& text, bool utf8 = false) {
  string out = "\"";
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
    int escaped = -1;  // the code written as \u00XX
    if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && !utf8)) {
      escaped = byte;
    } else if (utf8 && byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      escaped = next;
      ++at;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (escaped >= 0) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", escaped);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool IsUtf8(const string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 1;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead < 0x80) length = 1;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (at + length > text.size()) return false;
    for (size_t i = 1; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(text[at + i]);
      if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xBF)) return false;
    }
    at += length;
  }
  return true;
}

// A file's path as a JSON string: a UTF-8 path as it stands, so that a script can open the file
// by it; other bytes as the names' \u00XX.
string JsonPath(const string& path) { return Json(path, IsUtf8(path)); }

string JsonReport(const string& path, const FileInfo& info) {
  string text = "{\"file\":" + JsonPath(path) + ",\"kind\":" + Json(info.kind) +
                ",\"model\":" + Json(info.ModelName()) + ",\"variables\":[";
  for (size_t i = 0; i < info.variables.size(); ++i) {
    const VariableLine& v = info.variables[i];
    if (i) text += ",";
    text += "{\"name\":" + Json(v.name);
    if (info.HasFolders()) text += ",\"folder\":" + Json(v.folder);
    text += ",\"type\":" + std::to_string(v.type) + ",\"typeName\":" +
            Json(info.TypeName(v.type)) + ",\"size\":" + std::to_string(v.size) + "}";
  }
  return text + "]}";
}

}  // namespace

int RunInfo(const CommandLine& line, const CommandStreams& streams) {
  for (const string& file : line.files) {
    if (send::SendKindOf(file) == send::SendKind::kNone) {
      streams.err("calcport: " + PrintableName(file) + ": not a kind of file Calcport reads (.82_ .85_ .92_ "
                  ".85? .92@ .txt, and the variable files .82? .83? .8x? .86? .89? .92? .9x? .v2?)\n");
      return 2;
    }
  }
  bool failed = false;
  if (line.json) streams.out("[");
  for (size_t i = 0; i < line.files.size(); ++i) {
    const string& file = line.files[i];
    if (line.json && i) streams.out(",\n");
    try {
      const FileInfo info = Inspect(file, line.name);
      streams.out(line.json ? JsonReport(file, info) : TextReport(file, info));
    } catch (const os::FileError& error) {
      failed = true;
      streams.err("calcport: " + PrintableName(error.what()) + "\n");
      if (line.json) streams.out("{\"file\":" + JsonPath(file) + ",\"error\":" + Json(error.Reason()) + "}");
    }
  }
  if (line.json) streams.out("]\n");
  return failed ? 1 : 0;
}

}  // namespace calcport::cli
