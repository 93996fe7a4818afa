// Writing beside a name and renaming over it.
#include "platform/files/replaced_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/directory.h"
#include "platform/files/whole_file.h"
#include "platform/os/errors.h"
#include "platform/os/posix.h"

namespace calcport::files {
namespace {

std::string DirectoryOf(const std::string& path) {
  const std::string_view directory = SplitDirectory(path).directory;
  return directory.empty() ? "." : std::string(directory);
}

// A file system that lives in memory (tmpfs, ramfs) keeps nothing past a crash of the machine,
// so syncing a file or a directory there has nothing to keep; it is not asked to.
bool KeptOnlyInMemory(const std::string& directory) {
  struct statfs fs;
  if (::statfs(directory.c_str(), &fs) != 0) return false;
  return fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC;
}

// The rename is in the directory's own record once this returns, so that a crash of the
// machine cannot bring the earlier file back. A file system that cannot sync a directory has
// nothing more to keep; the file itself is whole either way, so nothing is reported.
void SyncDirectory(const std::string& directory) {
  int error = 0;
  const os::UniqueFd fd = os::TryOpen(directory, O_RDONLY | O_DIRECTORY, 0, error);
  if (fd.IsOpen()) (void)::fsync(fd.Get());
}

ByteFile& Open(std::optional<ByteFile>& file, const std::string& path) {
  if (!file) throw os::FileError(path, "file is not open");
  return *file;
}

// The file is whole: on disk itself, closed, and a ByteFile written unnamed takes its name
// (after the earlier file at `name` is kept, when `earlier` asks for it; should that fail, the
// new file is dropped unnamed). Returns whether the directory, once its record changed, is to be
// synced too, and the name the earlier file was kept under.
struct Closed {
  bool durable = false;
  std::string kept;
};
Closed SyncAndClose(std::optional<ByteFile>& open, const std::string& path,
                    Earlier earlier = Earlier::kReplaced, const std::string& name = {}) {
  ByteFile file = std::move(Open(open, path));
  open.reset();
  Closed closed;
  closed.durable = !KeptOnlyInMemory(DirectoryOf(path));
  if (closed.durable) file.Sync();
  if (earlier == Earlier::kKept) closed.kept = KeepEarlier(name);
  file.Close();
  return closed;
}

// Whether a new file made by this process can be given the owner and group of `st`: the
// superuser can give any; others only their own user and one of their groups.
bool CanGiveOwner(const struct stat& st) {
  if (::geteuid() == 0) return true;
  if (st.st_uid != ::geteuid()) return false;
  if (st.st_gid == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, st.st_gid) != groups.end();
}

bool TakesNewFiles(const std::string& directory) {
  return ::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Runs one step of a save; a file error there is the save's, of the given kind.
template <typename Step>
void SaveStep(bool creating, Step step) {
  try {
    step();
  } catch (const SaveFailed&) {
    throw;
  } catch (const os::FileError& error) {
    throw SaveFailed(error, creating);
  }
}

// A copy of the file at `from` under the name `to`, with its mode, whole or not at all.
void CopyWhole(const std::string& from, const std::string& to, const struct stat& st) {
  const std::optional<std::string> bytes = ReadWholeFile(from);
  if (!bytes) throw os::FileErrorFromErrno(from, ENOENT);
  ReplacedFile copy(to);
  (void)::fchmod(copy.File().Descriptor(), st.st_mode & 07777);
  copy.File().Write({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
  copy.Commit();
}

// The backup takes the old file as a second name, so that the file itself stays at its name
// until the new one replaces it in one step. A file system without hard links gets a copy.
// A symbolic link at `path` is linked as it is (link never follows one); it has no bytes to copy.
void KeepBackup(const std::string& path, const std::string& backup, const struct stat& st) {
  if (::unlink(backup.c_str()) != 0 && errno != ENOENT) throw os::FileErrorFromErrno(backup, errno);
  if (::link(path.c_str(), backup.c_str()) == 0) return;
  if (!S_ISREG(st.st_mode)) throw os::FileErrorFromErrno(backup, errno);
  CopyWhole(path, backup, st);
}

// Overwrites the file that `st` describes with `bytes` and cuts it to their length. The open
// refuses a link planted at the name since, and a different file found there is left alone.
void WriteInPlace(const std::string& path, const struct stat& st, std::span<const uint8_t> bytes) {
  os::UniqueFd fd;
  SaveStep(true, [&] {
    fd = os::OpenFile(path, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    struct stat opened;
    if (::fstat(fd.Get(), &opened) != 0) throw os::FileErrorFromErrno(path, errno);
    if (opened.st_dev != st.st_dev || opened.st_ino != st.st_ino)
      throw os::FileError(path, "the file changed while it was saved");
  });
  SaveStep(false, [&] {
    for (size_t done = 0; done < bytes.size();)
      done += os::WriteSome(fd.Get(), bytes.subspan(done), path);
    if (::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0)
      throw os::FileErrorFromErrno(path, errno);
    if (!KeptOnlyInMemory(DirectoryOf(path)) && ::fsync(fd.Get()) != 0)
      throw os::FileErrorFromErrno(path, errno);
    if (const int error = fd.Close()) throw os::FileErrorFromErrno(path, error);
  });
}

}  // namespace

std::string KeptName(const std::string& path) {
  constexpr std::string_view kSuffix = ".bak";
  constexpr size_t kMost = static_cast<size_t>(NAME_MAX);
  const size_t base = SplitDirectory(path).directory.size();
  const size_t length = path.size() - base;
  if (length + kSuffix.size() <= kMost) return path + std::string(kSuffix);
  // Cut from the end of the name before its extension, so that the kind still shows.
  const size_t dot = path.rfind('.');
  const size_t extension = dot != std::string::npos && dot > base ? path.size() - dot : 0;
  const size_t cut = length + kSuffix.size() - kMost;
  if (extension + cut >= length)
    return path.substr(0, base + kMost - kSuffix.size()) + std::string(kSuffix);
  const size_t stemEnd = path.size() - extension;
  return path.substr(0, stemEnd - cut) + path.substr(stemEnd) + std::string(kSuffix);
}

std::string KeepEarlier(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    throw os::FileErrorFromErrno(path, errno);
  }
  // A directory is never replaced, and a device is written in place: neither goes.
  if (S_ISDIR(st.st_mode) || S_ISCHR(st.st_mode)) return {};
  const std::string kept = KeptName(path);
  try {
    KeepBackup(path, kept, st);
  } catch (const os::FileError& error) {
    const std::string name(SplitDirectory(path).name);
    throw os::FileError(kept, "the earlier " + name + " could not be kept here (" +
                                  error.Reason() + "); " + name + " was left as it was");
  }
  return kept;
}

std::string BackupName(const std::string& fileName) {
  const size_t base = SplitDirectory(fileName).directory.size();
  const size_t dot = fileName.rfind('.');
  // A dot that starts the name (".profile") is no extension.
  const size_t cut = (dot != std::string::npos && dot > base) ? dot : fileName.size();
  return fileName.substr(0, cut) + ".BAK";
}

void SaveOver(const std::string& path, std::span<const uint8_t> bytes, const SaveOptions& options) {
  std::string target = path;
  struct stat st;
  bool exists = false;
  SaveStep(true, [&] {
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) throw os::FileErrorFromErrno(path, errno);
      return;
    }
    exists = true;
    if (!S_ISLNK(st.st_mode)) return;
    if (options.link == AtLink::kReplace) {
      exists = false;  // the link gives way to the new file
      return;
    }
    // The file the link names, wherever the chain of links ends; a link to nothing names the
    // file that it would name.
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    if (ec) throw os::FileError(path, ec.message());
    target = resolved.string();
    exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) throw os::FileErrorFromErrno(target, errno);
  });
  if (exists && !S_ISREG(st.st_mode)) {
    throw SaveFailed(S_ISDIR(st.st_mode) ? os::FileErrorFromErrno(target, EISDIR)
                                         : os::FileError(target, "not a regular file"),
                     true);
  }
  const std::string backup = BackupName(target);
  const bool keepBackup = exists && options.backup && backup != target;
  const bool directoryTakesFiles = TakesNewFiles(DirectoryOf(target));
  if (exists && (st.st_nlink > 1 || !CanGiveOwner(st) || !directoryTakesFiles)) {
    if (keepBackup && directoryTakesFiles) SaveStep(true, [&] { CopyWhole(target, backup, st); });
    WriteInPlace(target, st, bytes);
    return;
  }
  std::optional<ReplacedFile> file;
  SaveStep(true, [&] {
    file.emplace(target);
    if (!exists) return;
    // The new file is what the old one was. The owner goes first: a change of owner clears
    // the set-user and set-group bits, which the mode then puts back.
    const int fd = file->File().Descriptor();
    if (::fchown(fd, st.st_uid, st.st_gid) != 0 || ::fchmod(fd, st.st_mode & 07777) != 0)
      throw os::FileErrorFromErrno(target, errno);
  });
  // On the disk before the backup is made, so that a write that fails (the disk full, the
  // file-size limit) leaves everything as it was.
  SaveStep(false, [&] {
    file->File().Write(bytes);
    file->File().Sync();
  });
  if (keepBackup) SaveStep(true, [&] { KeepBackup(target, backup, st); });
  SaveStep(false, [&] { file->Commit(); });
}

ReplacedFile::ReplacedFile(const std::string& path, Earlier earlier)
    : path_(path), earlier_(earlier), file_(ByteFile::Create(path, ByteFile::Keep::kOnlyWhole)) {}

ByteFile& ReplacedFile::File() { return Open(file_, path_); }

std::string ReplacedFile::Commit() {
  Closed closed = SyncAndClose(file_, path_, earlier_, path_);
  if (closed.durable) SyncDirectory(DirectoryOf(path_));
  return std::move(closed.kept);
}

void ReplacedFile::Drop() noexcept {
  if (file_) file_->Discard();
  file_.reset();
}

GrowingFile::GrowingFile(const std::string& path, const std::string& keptAs, Earlier earlier)
    : path_(path), keptAs_(keptAs), earlier_(earlier) {
  // The final name is tried as Commit will use it, so that one that cannot be used fails now.
  ReplacedFile(path).Drop();
  if (earlier == Earlier::kKept) earlierPart_ = KeepEarlier(keptAs);
  file_.emplace(CreateFresh(keptAs));
}

GrowingFile::~GrowingFile() {
  try {
    Keep();
  } catch (...) {
    // What could not be flushed is lost either way; the name keeps what reached it.
  }
}

ByteFile& GrowingFile::File() { return Open(file_, keptAs_); }

std::string GrowingFile::Commit() {
  const bool durable = SyncAndClose(file_, keptAs_).durable;
  std::string kept = earlier_ == Earlier::kKept ? KeepEarlier(path_) : std::string();
  if (::rename(keptAs_.c_str(), path_.c_str()) != 0) throw os::FileErrorFromErrno(path_, errno);
  if (durable) SyncDirectory(DirectoryOf(path_));
  return kept;
}

bool GrowingFile::Keep() {
  if (!file_) return false;
  ByteFile file = std::move(*file_);
  file_.reset();
  const bool empty = file.Position() == 0;
  file.Close();
  if (!empty) return true;
  if (::unlink(keptAs_.c_str()) != 0 && errno != ENOENT)
    throw os::FileErrorFromErrno(keptAs_, errno);
  return false;
}

ByteFile CreateFresh(const std::string& path) {
  // A new empty file takes the name in one step, and its descriptor writes it in place: nothing
  // that comes to the name afterwards is opened in its stead.
  ByteFile file = ByteFile::Create(path, ByteFile::Keep::kOnlyWhole);
  file.TakeName();
  return file;
}

}  // namespace calcport::files
