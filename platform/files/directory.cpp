// Directory services over POSIX: getcwd/chdir, readdir and stat for searches, chmod, unlink and a
// tree removal that never follows a symbolic link.
#include "platform/files/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

#include "platform/os/errors.h"
#include "platform/os/posix.h"

namespace calcport::files {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One part (base or extension) against a pattern part: "*" any run, "?" one character or none
// at the end of the name.
bool MatchPart(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Upper(pattern[p]) == Upper(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  for (; p < pattern.size(); ++p)
    if (pattern[p] != '*' && pattern[p] != '?') return false;
  return true;
}

bool IsDotName(std::string_view name) { return name == "." || name == ".."; }

// Splits a name into base and extension at its last dot; "." and ".." have no extension.
std::pair<std::string_view, std::string_view> SplitAtLastDot(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || IsDotName(name)) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

uint8_t AttributesOf(std::string_view name, const struct stat& st) {
  uint8_t attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= kDirectoryAttribute;
  else if (!S_ISREG(st.st_mode)) attributes |= kSystem;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= kReadOnly;
  if (!name.empty() && name.front() == '.' && !IsDotName(name)) attributes |= kHidden;
  return attributes;
}

// stat through a symbolic link; a dangling link is reported as the link itself.
bool StatAt(int dirFd, const char* name, struct stat& st) {
  if (fstatat(dirFd, name, &st, 0) == 0) return true;
  return fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

SearchRecord RecordOf(std::string name, const struct stat& st) {
  SearchRecord record;
  record.attributes = AttributesOf(name, st);
  record.time = PackTime(st.st_mtime);
  if ((record.attributes & kDirectoryAttribute) == 0)
    record.size = static_cast<int64_t>(st.st_size);
  record.name = std::move(name);
  return record;
}

std::string LastComponent(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  return std::string(SplitDirectory(trimmed).name);
}

// The file system a directory belongs to: its device and, where the system tells it, its mount
// (a bind mount of a folder of the same file system has the same device but a mount of its own).
struct FileSystemId {
  uint64_t device = 0;
  uint64_t mount = 0;
  bool isMountRoot = false;
  bool operator==(const FileSystemId& other) const {
    return device == other.device && mount == other.mount;
  }
};

bool FileSystemOf(int dirFd, const char* name, FileSystemId& id) {
  struct statx stx {};
  if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW | (*name == '\0' ? AT_EMPTY_PATH : 0),
            STATX_BASIC_STATS | STATX_MNT_ID, &stx) != 0)
    return false;
  id.device = (uint64_t{stx.stx_dev_major} << 32) | stx.stx_dev_minor;
  id.mount = (stx.stx_mask & STATX_MNT_ID) ? stx.stx_mnt_id : 0;
  id.isMountRoot = (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                   (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
  return true;
}

// What a tree removal could not remove: how many entries, and the reasons of the first few.
class Leftovers {
 public:
  void Add(const std::string& what) {
    if (++count_ <= kShown) reasons_.push_back(what);
  }
  void AddError(const std::string& path, int error) { Add(path + ": " + std::strerror(error)); }
  // "1 entry left: mnt is a mount point", "5 entries left: a: ...; b: ...; c: ...; 2 more"
  std::string Summary() const {
    std::string text = std::to_string(count_) + (count_ == 1 ? " entry left: " : " entries left: ");
    for (size_t i = 0; i < reasons_.size(); ++i) text += (i > 0 ? "; " : "") + reasons_[i];
    if (count_ > reasons_.size()) text += "; " + std::to_string(count_ - reasons_.size()) + " more";
    return text;
  }

 private:
  static constexpr size_t kShown = 3;
  size_t count_ = 0;
  std::vector<std::string> reasons_;
};

std::vector<std::string> NamesIn(int dirFd, const std::string& path) {
  const int listFd = dup(dirFd);
  if (listFd < 0) throw os::FileErrorFromErrno(path, errno);
  DIR* dir = fdopendir(listFd);
  if (dir == nullptr) {
    const int error = errno;
    close(listFd);
    throw os::FileErrorFromErrno(path, error);
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    if (!IsDotName(entry->d_name)) names.emplace_back(entry->d_name);
    errno = 0;
  }
  const int error = errno;
  closedir(dir);
  if (error != 0) throw os::FileErrorFromErrno(path, error);
  std::sort(names.begin(), names.end());  // a report that names the same entries every time
  return names;
}

// One tree removal. Directories are opened with O_NOFOLLOW, and every entry is looked at
// without following links, so a symbolic link is never entered: it is removed like a file.
// A directory is entered only when it belongs to the tree's file system, so a mount point stays
// with what is mounted on it. A directory that its owner may not read, enter or change is
// given those permissions while it is emptied, and gets its own back if it stays.
class TreeRemoval {
 public:
  explicit TreeRemoval(FileSystemId tree) : tree_(tree) {}
  Leftovers& Left() { return left_; }

  // Removes the directory `name` under `parentFd`; `shown` names it in the report and
  // `prefix` goes in front of the names of its entries. True when it is gone.
  bool RemoveDirectory(int parentFd, const char* name, const std::string& shown,
                       const std::string& prefix) {
    struct stat st;
    if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return true;
      left_.AddError(shown, errno);
      return false;
    }
    const mode_t mode = st.st_mode & 07777;
    // Without the permission the open or the removals below fail, and say why.
    const bool modeChanged =
        (mode & S_IRWXU) != S_IRWXU && fchmodat(parentFd, name, mode | S_IRWXU, 0) == 0;
    // The mode given back to a directory that stays; should that fail, the failure told is the
    // removal's own.
    auto restoreMode = [&] {
      if (modeChanged && fchmodat(parentFd, name, mode, 0) != 0) return;
    };
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      left_.AddError(shown, errno);
      restoreMode();
      return false;
    }
    bool empty;
    {
      os::UniqueFd dir(fd);
      // Looked at again on the open directory, in case another took its name in between.
      FileSystemId id;
      if (!FileSystemOf(dir.Get(), "", id) || !(id == tree_)) {
        left_.Add(shown + " is a mount point");
        restoreMode();
        return false;
      }
      empty = RemoveContents(dir.Get(), shown, prefix);
    }
    if (empty && unlinkat(parentFd, name, AT_REMOVEDIR) == 0) return true;
    if (empty) left_.AddError(shown, errno);
    restoreMode();
    return false;
  }

  // Empties the directory open as `dirFd`, named `shown`. True when nothing is left in it.
  bool RemoveContents(int dirFd, const std::string& shown, const std::string& prefix) {
    std::vector<std::string> names;
    try {
      names = NamesIn(dirFd, shown);
    } catch (const os::FileError& error) {
      left_.Add(error.Path() + ": " + error.Reason());
      return false;
    }
    bool empty = true;
    for (const std::string& name : names) {
      const std::string child = prefix + name;
      struct stat st;
      if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;  // gone already
        left_.AddError(child, errno);
        empty = false;
        continue;
      }
      if (S_ISDIR(st.st_mode)) {
        FileSystemId id;
        if (!FileSystemOf(dirFd, name.c_str(), id)) {
          left_.AddError(child, errno);
          empty = false;
        } else if (!(id == tree_) || id.isMountRoot) {
          left_.Add(child + " is a mount point");
          empty = false;
        } else if (!RemoveDirectory(dirFd, name.c_str(), child, child + "/")) {
          empty = false;
        }
      } else if (unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) {
        // A file with something mounted on it cannot go either; the system says it is busy.
        if (errno == EBUSY) left_.Add(child + " is a mount point");
        else left_.AddError(child, errno);
        empty = false;
      }
    }
    return empty;
  }

 private:
  FileSystemId tree_;
  Leftovers left_;
};

// Counts the entries beneath the directory open as `dirFd`, as TreeRemoval would meet them.
void CountContents(int dirFd, const FileSystemId& tree, TreeCount& count) {
  std::vector<std::string> names;
  try {
    names = NamesIn(dirFd, "");
  } catch (const os::FileError&) {
    count.complete = false;
    return;
  }
  for (const std::string& name : names) {
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone
    FileSystemId id;
    if (S_ISDIR(st.st_mode) &&
        (!FileSystemOf(dirFd, name.c_str(), id) || !(id == tree) || id.isMountRoot))
      continue;  // a mount point stays, and so does what is mounted there
    ++count.entries;
    if (!S_ISDIR(st.st_mode)) continue;
    const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      count.complete = false;
      continue;
    }
    os::UniqueFd dir(fd);
    CountContents(dir.Get(), tree, count);
  }
}

// True when the directory `target` is the current directory or holds it: the current directory,
// its parent, and so on up to "/". The walk goes by descriptors, so no depth is too deep.
bool HoldsCurrentDirectory(const struct stat& target) {
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  int fd = open(".", kFlags);
  struct stat st;
  bool holds = false;
  while (fd >= 0 && fstat(fd, &st) == 0) {
    if (st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
      holds = true;
      break;
    }
    const int parent = openat(fd, "..", kFlags);
    struct stat up;
    const bool atRoot = parent < 0 || fstat(parent, &up) != 0 ||
                        (up.st_dev == st.st_dev && up.st_ino == st.st_ino);
    close(fd);
    fd = parent;
    if (atRoot) break;
  }
  if (fd >= 0) close(fd);
  return holds;
}

}  // namespace

std::string CurrentDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.data()));
      return buffer;
    }
    if (errno != ERANGE) throw os::FileErrorFromErrno(".", errno);
    buffer.resize(buffer.size() * 2);
  }
}

bool TryChangeDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

void ChangeDirectory(const std::string& path) {
  if (!TryChangeDirectory(path)) throw os::FileErrorFromErrno(path, errno);
}

bool MatchesWildcard(std::string_view pattern, std::string_view name) {
  if (pattern.find('.') == std::string_view::npos) return MatchPart(pattern, name);
  const size_t dot = pattern.rfind('.');
  const auto [base, extension] = SplitAtLastDot(name);
  return MatchPart(pattern.substr(0, dot), base) && MatchPart(pattern.substr(dot + 1), extension);
}

bool AttributesMatch(uint8_t attributes, uint8_t mask) {
  constexpr uint8_t kSpecial = kHidden | kSystem | kDirectoryAttribute;
  return (attributes & kSpecial & ~mask) == 0;
}

DirectorySnapshot::DirectorySnapshot(std::string directory) : directory_(std::move(directory)) {
  DIR* dir = opendir(directory_.c_str());
  if (dir == nullptr) throw os::FileErrorFromErrno(directory_, errno);
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    names_.emplace_back(entry->d_name);
    errno = 0;
  }
  const int error = errno;
  closedir(dir);
  if (error != 0) throw os::FileErrorFromErrno(directory_, error);
  std::sort(names_.begin(), names_.end());
}

std::optional<SearchRecord> DirectorySearch::FindFirst(std::string_view pattern, uint8_t mask,
                                                       const std::string& directory) {
  return FindFirst(pattern, mask, DirectorySnapshot(directory));
}

std::optional<SearchRecord> DirectorySearch::FindFirst(std::string_view pattern, uint8_t mask,
                                                       const DirectorySnapshot& snapshot) {
  directory_ = snapshot.Directory();
  mask_ = mask;
  names_.clear();
  next_ = 0;
  for (const std::string& name : snapshot.Names())
    if (MatchesWildcard(pattern, name)) names_.push_back(name);
  return FindNext();
}

std::optional<SearchRecord> DirectorySearch::FindNext() {
  while (next_ < names_.size()) {
    std::string& name = names_[next_++];
    struct stat st;
    const std::string path = directory_ == "." ? name : directory_ + "/" + name;
    if (!StatAt(AT_FDCWD, path.c_str(), st)) continue;  // removed since the directory was read
    SearchRecord record = RecordOf(std::move(name), st);
    if (AttributesMatch(record.attributes, mask_)) return record;
  }
  names_.clear();
  next_ = 0;
  return std::nullopt;
}

uint32_t PackTime(time_t moment) {
  struct tm local {};
  if (localtime_r(&moment, &local) == nullptr) return (1u << 21) | (1u << 16);
  const int year = local.tm_year + 1900;
  if (year < 1980) return (1u << 21) | (1u << 16);  // 1 January 1980, midnight
  if (year > 2107)
    return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  const auto field = [](int value) { return static_cast<uint32_t>(value); };
  return (field(year - 1980) << 25) | (field(local.tm_mon + 1) << 21) | (field(local.tm_mday) << 16) |
         (field(local.tm_hour) << 11) | (field(local.tm_min) << 5) |
         field(std::min(local.tm_sec, 59) / 2);
}

DateTime UnpackTime(uint32_t packed) {
  DateTime t;
  t.year = static_cast<uint16_t>(1980 + (packed >> 25));
  t.month = static_cast<uint8_t>((packed >> 21) & 0x0F);
  t.day = static_cast<uint8_t>((packed >> 16) & 0x1F);
  t.hour = static_cast<uint8_t>((packed >> 11) & 0x1F);
  t.minute = static_cast<uint8_t>((packed >> 5) & 0x3F);
  t.second = static_cast<uint8_t>((packed & 0x1F) * 2);
  return t;
}

DirectoryAndName SplitDirectory(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {{}, path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  const auto [directory, name] = SplitDirectory(path);
  parts.directory = std::string(directory);
  const auto [base, extension] = SplitAtLastDot(name);
  parts.base = std::string(base);
  if (base.size() < name.size()) parts.extension = std::string(name.substr(base.size()));
  return parts;
}

uint8_t FileAttributes(const std::string& path) {
  struct stat st;
  if (!StatAt(AT_FDCWD, path.c_str(), st)) throw os::FileErrorFromErrno(path, errno);
  return AttributesOf(LastComponent(path), st);
}

void SetFileAttributes(const std::string& path, uint8_t attributes) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) throw os::FileErrorFromErrno(path, errno);
  // A symbolic link has no permissions of its own, and those of its target are not ours to
  // change: removing the link needs none.
  if (S_ISLNK(st.st_mode)) return;
  mode_t mode = st.st_mode & 07777;
  if (attributes & kReadOnly) mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  else mode |= S_IWUSR;
  if (mode != (st.st_mode & 07777) && chmod(path.c_str(), mode) != 0)
    throw os::FileErrorFromErrno(path, errno);
}

void DeleteFile(const std::string& path) {
  if (unlink(path.c_str()) != 0) throw os::FileErrorFromErrno(path, errno);
}

void ClearAttributesAndDelete(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) throw os::FileErrorFromErrno(path, errno);
  SetFileAttributes(path, 0);
  if (unlink(path.c_str()) == 0) return;
  const int error = errno;
  if (!S_ISLNK(st.st_mode)) chmod(path.c_str(), st.st_mode & 07777);
  throw os::FileErrorFromErrno(path, error);
}

namespace {

// The path as DeleteTree takes it: a trailing slash would make the system resolve a symbolic
// link in the last component.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Why the directory `path` (whose lstat is `st`) is not deleted, or nothing; `tree` is its file
// system. Touches nothing.
std::optional<os::FileError> RefusalOfDirectory(const std::string& path, const struct stat& st,
                                                FileSystemId& tree) {
  if (HoldsCurrentDirectory(st)) {
    return os::FileError(path, path == "/"
                                   ? "is the root directory; it is not deleted"
                                   : "is or holds the current directory; it is not deleted");
  }
  FileSystemId parent;
  if (!FileSystemOf(AT_FDCWD, path.c_str(), tree)) return os::FileErrorFromErrno(path, errno);
  if (!FileSystemOf(AT_FDCWD, (path + "/..").c_str(), parent))
    return os::FileErrorFromErrno(path, errno);
  if (tree.isMountRoot || !(tree == parent))
    return os::FileError(path, "is a mount point; it is not deleted");
  return std::nullopt;
}

}  // namespace

std::optional<os::FileError> TreeDeletionRefusal(const std::string& name) {
  const std::string path = WithoutTrailingSlashes(name);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) throw os::FileErrorFromErrno(path, errno);
  if (!S_ISDIR(st.st_mode)) return std::nullopt;
  FileSystemId tree;
  return RefusalOfDirectory(path, st, tree);
}

void DeleteTree(const std::string& name) {
  const std::string path = WithoutTrailingSlashes(name);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) throw os::FileErrorFromErrno(path, errno);
  if (!S_ISDIR(st.st_mode)) {  // a symbolic link (or a file): only it goes
    DeleteFile(path);
    return;
  }
  FileSystemId tree;
  if (std::optional<os::FileError> refusal = RefusalOfDirectory(path, st, tree)) throw *refusal;

  TreeRemoval removal(tree);
  const auto [parent, lastName] = SplitDirectory(path);
  const int parentFd =
      parent.empty() ? AT_FDCWD
                     : open(std::string(parent).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0 && parentFd != AT_FDCWD) throw os::FileErrorFromErrno(path, errno);
  const std::string last(lastName);
  // The report names the entries left as seen from the tree: "mnt", "a/b".
  const bool gone = removal.RemoveDirectory(parentFd, last.c_str(), path, "");
  if (parentFd != AT_FDCWD) close(parentFd);
  if (!gone) throw os::FileError(path, removal.Left().Summary());
}

TreeCount CountTree(const std::string& name) {
  const std::string path = WithoutTrailingSlashes(name);
  TreeCount count;
  FileSystemId tree;
  if (!FileSystemOf(AT_FDCWD, path.c_str(), tree)) throw os::FileErrorFromErrno(path, errno);
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // A link or a file has nothing beneath it; a directory that cannot be opened may have.
    count.complete = errno == ENOTDIR || errno == ELOOP;
    return count;
  }
  os::UniqueFd dir(fd);
  CountContents(dir.Get(), tree, count);
  return count;
}

}  // namespace calcport::files
