// The extension table of calculator files.
#include "formats/file_kinds.h"

#include <cctype>
#include <string>

#include "platform/files/directory.h"

namespace calcport::formats {
namespace {

constexpr KnownExtension kKnown[] = {
    {"*.85G", FileKind::kTi85},         {"*.85N", FileKind::kTi85},
    {"*.85V", FileKind::kTi85},         {"*.85L", FileKind::kTi85},
    {"*.85M", FileKind::kTi85},         {"*.85K", FileKind::kTi85},
    {"*.85E", FileKind::kTi85},         {"*.85R", FileKind::kTi85},
    {"*.85D", FileKind::kTi85},         {"*.85I", FileKind::kTi85},
    {"*.85P", FileKind::kTi85},         {"*.85S", FileKind::kTi85},
    {"*.82_", FileKind::kPacketStream}, {"*.85_", FileKind::kPacketStream},
    {"*.92_", FileKind::kPacketStream}, {"*.92@", FileKind::kTi92Record},
    {"*.92F", FileKind::kTi92Indexed},  {"*.92P", FileKind::kTi92Indexed},
    {"*.92G", FileKind::kTi92Indexed},  {"*.TXT", FileKind::kText},
};

std::string UpperExtension(std::string_view fileName) {
  std::string upper = files::SplitPath(fileName).extension;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

}  // namespace

FileKind FileKindOf(std::string_view fileName) {
  const std::string extension = UpperExtension(fileName);
  if (extension.size() > 4) return FileKind::kNone;
  if (extension.size() == 4 && extension[3] == '_') return FileKind::kPacketStream;
  if (extension.starts_with(".85")) return FileKind::kTi85;
  for (const KnownExtension& known : kKnown)
    if (extension == known.Extension()) return known.kind;
  return FileKind::kNone;
}

std::span<const KnownExtension> KnownExtensions() { return kKnown; }

}  // namespace calcport::formats
