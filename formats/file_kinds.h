// The kinds of calculator file by extension: what Send, Convert and the browser's listings
// make of a file name. Letter case does not count.
#pragma once

#include <span>
#include <string_view>

namespace calcport::formats {

enum class FileKind { kNone, kPacketStream, kTi85, kTi92Record, kTi92Indexed, kText };

// The kind of a file by the extension of its last path component. Extensions have at most four
// characters, the dot included; a four-character one ending in '_' is a packet stream (so
// ".85_" is replayed, not read as a TI-85 file), and any other beginning with ".85" a TI-85 file.
FileKind FileKindOf(std::string_view fileName);

// The extensions that the program writes or reads, in the order the Send listing shows them:
// every kind a receive writes can be sent back.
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
