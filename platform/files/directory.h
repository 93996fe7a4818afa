// Directory services in the form the program uses them: the current directory, directory search
// with DOS wildcards and attribute bits, packed DOS times, name splitting and deletion.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/errors.h"

namespace calcport::files {

// DOS attribute bits. Archive and volume label are never reported on this system.
inline constexpr uint8_t kReadOnly = 0x01;    // the owner may not write
inline constexpr uint8_t kHidden = 0x02;      // the name starts with a dot ("." and ".." excepted)
inline constexpr uint8_t kSystem = 0x04;      // neither a regular file nor a directory
inline constexpr uint8_t kVolumeLabel = 0x08;
inline constexpr uint8_t kDirectoryAttribute = 0x10;
inline constexpr uint8_t kArchive = 0x20;
inline constexpr uint8_t kAnyFile = 0x3F;

// The absolute path of the current directory. Throws FileError when it cannot be had (for
// instance when the directory has been removed).
std::string CurrentDirectory();

// Makes `path` the current directory, passed to the system as it is. False when that fails;
// errno then tells why.
bool TryChangeDirectory(const std::string& path);
// The same, a failure throwing FileError.
void ChangeDirectory(const std::string& path);

// One result of a directory search.
struct SearchRecord {
  std::string name;        // as the file system has it
  uint8_t attributes = 0;  // DOS attribute bits
  uint32_t time = 0;       // DOS packed date (high word) and time (low word), local time
  int64_t size = 0;        // bytes; 0 for directories
};

// True when `name` matches the DOS wildcard `pattern`: letter case is ignored, "*" stands for any
// run of characters and "?" for one character (or none at the end of a part), and a pattern with
// a dot is matched part by part, base against base and extension against extension, the
// extension being what follows the last dot. "*.*" matches every name.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// True when an entry with these attribute bits is found by a search with `mask`: normal files
// (and read-only ones) always, hidden, system and directory entries only when the mask has
// their bit.
bool AttributesMatch(uint8_t attributes, uint8_t mask);

// The names in one directory, read once and sorted in byte order, for several searches of it.
class DirectorySnapshot {
 public:
  // Reads `directory`; one that cannot be read throws FileError.
  explicit DirectorySnapshot(std::string directory = ".");
  const std::string& Directory() const { return directory_; }
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::string directory_;
  std::vector<std::string> names_;
};

// Find first / find next over one directory. The matching names are taken in byte order of the
// names when the search starts, so a listing is the same every time.
//
//   DirectorySearch search;
//   for (auto r = search.FindFirst("*.TXT", 0x26); r; r = search.FindNext()) ...
class DirectorySearch {
 public:
  // Searches the current directory, or `directory` when it is given. A pattern may not name a
  // directory: it is matched against the names in the directory searched. Nothing found gives
  // std::nullopt; a directory that cannot be read throws FileError.
  std::optional<SearchRecord> FindFirst(std::string_view pattern, uint8_t mask,
                                        const std::string& directory = ".");
  // The same over names read before: several searches of one directory read it once.
  std::optional<SearchRecord> FindFirst(std::string_view pattern, uint8_t mask,
                                        const DirectorySnapshot& snapshot);
  std::optional<SearchRecord> FindNext();

 private:
  std::string directory_;
  uint8_t mask_ = 0;
  std::vector<std::string> names_;
  size_t next_ = 0;
};

// The DOS packed date and time of a moment, in local time, to two seconds; moments before 1980
// give 1 January 1980 00:00:00, those after 2107 give 31 December 2107 23:59:58.
uint32_t PackTime(time_t moment);

struct DateTime {
  uint16_t year = 1980;
  uint8_t month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool operator==(const DateTime&) const = default;
};
DateTime UnpackTime(uint32_t packed);

// A path split at its last "/": the directory with that "/" (empty for a bare name, "/" for a
// name in the root) and the name behind it. Both view the path given, which must outlive them.
struct DirectoryAndName {
  std::string_view directory;
  std::string_view name;
};
DirectoryAndName SplitDirectory(std::string_view path);

// A file name split as DOS splits it: the directory with its final "/", the base name, and the
// extension with its dot (the part from the last dot of the last component on, or empty).
struct PathParts {
  std::string directory;
  std::string base;
  std::string extension;
};
PathParts SplitPath(std::string_view path);

// The attribute bits of one file, as a search would report them. Throws FileError.
uint8_t FileAttributes(const std::string& path);
// Gives the file the read-only bit or takes it away: read-only takes every write permission
// away, its absence gives the owner write permission. Hidden and system cannot be changed here
// (they follow from the name and the file's type, and names are never changed); those bits are
// ignored. A symbolic link is left as it is, and so is what it points to. Throws FileError.
void SetFileAttributes(const std::string& path, uint8_t attributes);

// Removes one file (or symbolic link). Throws FileError.
void DeleteFile(const std::string& path);
// Clears the read-only bit and removes the file, as a delete on DOS does. A file that cannot be
// removed gets its permissions back. Throws FileError.
void ClearAttributesAndDelete(const std::string& path);

// Removes a directory with everything beneath it. A symbolic link met on the way, the named one
// included, is removed itself; what it points to is never touched. It stays within the tree's
// file system: a directory on which something is mounted is left, with what is mounted there.
// "/", the current directory and every directory that holds it are refused, as is a directory
// that is itself a mount point: FileError before anything is removed. Otherwise as much as can
// go goes; what cannot stays with its permissions as they were, and FileError names the tree
// and what is left: "1 entry left: mnt is a mount point".
void DeleteTree(const std::string& path);

// How many entries DeleteTree would take with the directory `path`: everything beneath it, seen
// as DeleteTree sees it (links counted, never followed; nothing entered on another file system).
// `complete` is false when a part of the tree could not be read, so that more may be there.
// Throws FileError when `path` cannot be looked at.
struct TreeCount {
  uint64_t entries = 0;
  bool complete = true;
};
TreeCount CountTree(const std::string& path);

// The FileError with which DeleteTree would refuse `path` before removing anything ("/", the
// current directory or one that holds it, a mount point), or nothing when it would go ahead.
// Decides only: nothing is removed. Throws FileError when `path` cannot be looked at.
std::optional<os::FileError> TreeDeletionRefusal(const std::string& path);

}  // namespace calcport::files
