// Writing beside a name and renaming over it.
#include "platform/files/replaced_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/os/errors.h"
#include "platform/os/posix.h"

namespace calcport::files {
namespace {

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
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

// The file is whole: on disk itself, closed, and a ByteFile written unnamed takes its name.
// Returns whether the directory, once its record changed, is to be synced too.
bool SyncAndClose(std::optional<ByteFile>& open, const std::string& path) {
  ByteFile file = std::move(Open(open, path));
  open.reset();
  const bool durable = !KeptOnlyInMemory(DirectoryOf(path));
  if (durable) file.Sync();
  file.Close();
  return durable;
}

}  // namespace

ReplacedFile::ReplacedFile(const std::string& path)
    : path_(path), file_(ByteFile::Create(path, ByteFile::Keep::kOnlyWhole)) {}

ByteFile& ReplacedFile::File() { return Open(file_, path_); }

void ReplacedFile::Commit() {
  if (SyncAndClose(file_, path_)) SyncDirectory(DirectoryOf(path_));
}

void ReplacedFile::Drop() noexcept {
  if (file_) file_->Discard();
  file_.reset();
}

GrowingFile::GrowingFile(const std::string& path, const std::string& keptAs)
    : path_(path), keptAs_(keptAs) {
  // The final name is tried as Commit will use it, so that one that cannot be used fails now.
  ReplacedFile(path).Drop();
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

void GrowingFile::Commit() {
  const bool durable = SyncAndClose(file_, keptAs_);
  if (::rename(keptAs_.c_str(), path_.c_str()) != 0) throw os::FileErrorFromErrno(path_, errno);
  if (durable) SyncDirectory(DirectoryOf(path_));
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
