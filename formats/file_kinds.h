// The kinds of calculator file by extension: what Send, Convert and the browser's listings
// make of a file name. Letter case does not count.
#pragma once

#include <span>
#include <string_view>

namespace calcport::formats {

enum class FileKind {
  kNone,
  kPacketStream,
  kTi85,
  kTi92Record,
  kTi92Indexed,   // every TI-92 variable file: the 68k layout
  kText,
  kZ80Variable,   // a variable file of the TI-82, TI-83, TI-83 Plus/TI-84 Plus or TI-86
  kTi68kVariable, // a variable file of the TI-89, TI-92 Plus or Voyage 200
  kBackupOrFlash, // a backup or flash object of a newer model: never part of a variable transfer
};

// The kind of a file by the extension of its last path component. Extensions have at most four
// characters, the dot included; a four-character one ending in '_' is a packet stream (so
// ".85_" is replayed, not read as a TI-85 file), and any other beginning with ".85" a TI-85 file.
FileKind FileKindOf(std::string_view fileName);

// The extensions that the program writes or reads, in the order the Send listing shows them:
// every kind a receive writes can be sent back. Backups and flash objects are not among them.
struct KnownExtension {
  const char* pattern;  // "*.85G": the extension in upper case behind "*"
  FileKind kind;
  std::string_view Extension() const { return pattern + 1; }
};
std::span<const KnownExtension> KnownExtensions();

// Whether Convert takes a file of this kind as its input.
inline bool Convertible(FileKind kind) {
  return kind == FileKind::kTi92Indexed || kind == FileKind::kTi92Record ||
         kind == FileKind::kText;
}

}  // namespace calcport::formats
