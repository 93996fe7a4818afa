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
    record.size = static_cast<int32_t>(std::min<off_t>(st.st_size, INT32_MAX));
  record.name = std::move(name);
  return record;
}

std::string LastComponent(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Opens the directory `name` under `parentFd` without following a symbolic link. A directory that
// its owner may not read or enter is given those permissions first, since it is about to go.
int OpenDirectoryNoFollow(int parentFd, const char* name) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(parentFd, name, kFlags);
  if (fd >= 0 || errno != EACCES) return fd;
  struct stat st;
  if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) {
    errno = EACCES;
    return -1;
  }
  if (fchmodat(parentFd, name, (st.st_mode & 07777) | S_IRWXU, 0) != 0) {
    errno = EACCES;
    return -1;
  }
  return openat(parentFd, name, kFlags);
}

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
  return names;
}

// Empties the directory open as `dirFd`. Subdirectories are opened with O_NOFOLLOW, so a symbolic
// link is never entered: it fails with ELOOP or ENOTDIR and is unlinked like a file.
void RemoveContents(int dirFd, const std::string& path) {
  struct stat st;
  if (fstat(dirFd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU)
    fchmod(dirFd, (st.st_mode & 07777) | S_IRWXU);  // best effort; unlinkat reports the outcome
  for (const std::string& name : NamesIn(dirFd, path)) {
    const std::string childPath = path + "/" + name;
    const int childFd = OpenDirectoryNoFollow(dirFd, name.c_str());
    if (childFd >= 0) {
      {
        os::UniqueFd child(childFd);
        RemoveContents(child.Get(), childPath);
      }
      if (unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) throw os::FileErrorFromErrno(childPath, errno);
    } else if (errno == ENOTDIR || errno == ELOOP) {
      if (unlinkat(dirFd, name.c_str(), 0) != 0) throw os::FileErrorFromErrno(childPath, errno);
    } else if (errno != ENOENT) {  // gone already: nothing to do
      throw os::FileErrorFromErrno(childPath, errno);
    }
  }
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

PathParts SplitPath(std::string_view path) {
  PathParts parts;
  const size_t slash = path.rfind('/');
  std::string_view name = path;
  if (slash != std::string_view::npos) {
    parts.directory = std::string(path.substr(0, slash + 1));
    name = path.substr(slash + 1);
  }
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

void DeleteTree(const std::string& name) {
  // A trailing slash would make the system resolve a symbolic link in the last component.
  std::string path = name;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const int fd = OpenDirectoryNoFollow(AT_FDCWD, path.c_str());
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) {  // a symbolic link (or a file): only it goes
      DeleteFile(path);
      return;
    }
    throw os::FileErrorFromErrno(path, errno);
  }
  {
    os::UniqueFd dir(fd);
    RemoveContents(dir.Get(), path);
  }
  if (rmdir(path.c_str()) != 0) throw os::FileErrorFromErrno(path, errno);
}

}  // namespace calcport::files
