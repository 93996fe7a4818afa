// The extension table of calculator files.
#include "formats/file_kinds.h"

#include <cctype>
#include <deque>
#include <string>
#include <vector>

#include "formats/standard_files.h"
#include "packet/models.h"
#include "platform/files/directory.h"

namespace calcport::formats {
namespace {

using packet::FileLayout;
using packet::Model;
using packet::ModelInfo;

constexpr KnownExtension kFixed[] = {
    {"*.85G", FileKind::kTi85},         {"*.85N", FileKind::kTi85},
    {"*.85V", FileKind::kTi85},         {"*.85L", FileKind::kTi85},
    {"*.85M", FileKind::kTi85},         {"*.85K", FileKind::kTi85},
    {"*.85E", FileKind::kTi85},         {"*.85R", FileKind::kTi85},
    {"*.85D", FileKind::kTi85},         {"*.85I", FileKind::kTi85},
    {"*.85P", FileKind::kTi85},         {"*.85S", FileKind::kTi85},
    {"*.82_", FileKind::kPacketStream}, {"*.85_", FileKind::kPacketStream},
    {"*.92_", FileKind::kPacketStream}, {"*.92@", FileKind::kTi92Record},
    {"*.92F", FileKind::kTi92Indexed},  {"*.92P", FileKind::kTi92Indexed},
    {"*.92G", FileKind::kTi92Indexed},
};
constexpr KnownExtension kText = {"*.TXT", FileKind::kText};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

FileKind KindOfModel(const ModelInfo& model) {
  if (model.model == Model::kTi92) return FileKind::kTi92Indexed;
  return model.files == FileLayout::kTi68k ? FileKind::kTi68kVariable : FileKind::kZ80Variable;
}

// The table: the fixed kinds, then the standard files of every model but the TI-85 (each
// letter once, the group's last), the text files; behind them, not listed, the backups and flash
// objects. The patterns are kept in a deque, which never moves what it holds.
struct Table {
  std::deque<std::string> patterns;
  std::vector<KnownExtension> all;
  size_t listed = 0;

  void Add(const ModelInfo& model, char letter, FileKind kind) {
    const std::string pattern = "*" + Upper(std::string(model.prefix) + letter);
    for (const KnownExtension& known : all)
      if (pattern == known.pattern) return;
    patterns.push_back(pattern);
    all.push_back({patterns.back().c_str(), kind});
  }

  Table() {
    all.assign(std::begin(kFixed), std::end(kFixed));
    for (const ModelInfo& model : packet::Models()) {
      if (model.model == Model::kTi85) continue;
      for (const packet::TypeCode& type : model.types)
        if (type.letter != '\0') Add(model, type.letter, KindOfModel(model));
      // Equations of the TI-83 Plus are also met as ".8xy".
      if (model.model == Model::kTi83Plus) Add(model, 'y', KindOfModel(model));
      Add(model, 'g', KindOfModel(model));
    }
    all.push_back(kText);
    listed = all.size();
    for (const ModelInfo& model : packet::Models())
      for (const char letter : {'b', 'k', 'u', 'q'})
        if (NamesBackupOrFlash(model, letter)) Add(model, letter, FileKind::kBackupOrFlash);
  }
};

const Table& TheTable() {
  static const Table table;
  return table;
}

}  // namespace

FileKind FileKindOf(std::string_view fileName) {
  const std::string extension = Upper(files::SplitPath(fileName).extension);
  if (extension.size() > 4) return FileKind::kNone;
  if (extension.size() == 4 && extension[3] == '_') return FileKind::kPacketStream;
  if (extension.starts_with(".85")) return FileKind::kTi85;
  for (const KnownExtension& known : TheTable().all)
    if (extension == known.Extension()) return known.kind;
  return FileKind::kNone;
}

std::span<const KnownExtension> KnownExtensions() {
  const Table& table = TheTable();
  return std::span<const KnownExtension>(table.all).first(table.listed);
}

}  // namespace calcport::formats
