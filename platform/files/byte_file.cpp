// Buffered byte-wise file access over POSIX descriptors.
#include "platform/files/byte_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <random>
#include <utility>

#include "platform/files/directory.h"
#include "platform/os/errors.h"
#include "platform/os/posix.h"

namespace calcport::files {
namespace {

constexpr size_t kBufferSize = 64 * 1024;
constexpr const char* kNotRegular = "not a regular file (a device, pipe or socket is not opened)";

// Opened without blocking, so that a device or a pipe cannot hold the open up; reads and
// writes then block as usual.
void ClearNonBlocking(const os::UniqueFd& fd, const std::string& path) {
  const int flags = fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) < 0)
    throw os::FileErrorFromErrno(path, errno);
}

// Regular files are read; a directory opens too, and its read reports "Is a directory".
bool MayRead(const struct stat& st) { return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode); }

// A name in the directory of `path` that no other program uses and no listing shows as a
// calculator file (a hidden name without a calculator extension).
std::string TemporaryNameBeside(const std::string& path) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name(SplitDirectory(path).directory);
  name += ".calcport-";
  for (int i = 0; i < 10; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// Gives the file without a name open at `fd` the name `name`; false, with errno set, when that
// failed. The descriptor itself is linked where the system lets the file's opener do that
// (Linux 6.10 on, or with CAP_DAC_READ_SEARCH); elsewhere its name under /proc is, which costs
// a walk through /proc for every file.
bool LinkUnnamed(int fd, const std::string& name) {
  static std::atomic<bool> descriptorsLink{true};
  if (descriptorsLink.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
    descriptorsLink.store(false, std::memory_order_relaxed);
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

ByteFile ByteFile::OpenForReading(const std::string& path) {
  // Looked at before the open, since opening some devices already does something; and again
  // on the open descriptor, in case the name changed in between.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) throw os::FileErrorFromErrno(path, errno);
  if (!MayRead(st)) throw os::FileError(path, kNotRegular);
  os::UniqueFd fd = os::OpenFile(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (::fstat(fd.Get(), &st) != 0 || !MayRead(st)) throw os::FileError(path, kNotRegular);
  ClearNonBlocking(fd, path);
  return ByteFile(std::move(fd), path, Mode::kRead);
}

ByteFile ByteFile::Create(const std::string& path, Keep keep) {
  struct stat st;
  const bool exists = ::lstat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) throw os::FileErrorFromErrno(path, errno);
  mode_t mode = 0666;  // less the umask
  bool keepMode = false;
  if (exists) {
    if (S_ISDIR(st.st_mode)) throw os::FileErrorFromErrno(path, EISDIR);
    if (S_ISCHR(st.st_mode)) {
      // A character device (the null device, say) is written in place, as there is no file to
      // replace.
      os::UniqueFd fd = os::OpenFile(path, O_WRONLY | O_NONBLOCK | O_NOCTTY);
      ClearNonBlocking(fd, path);
      return ByteFile(std::move(fd), path, Mode::kWrite);
    }
    if (S_ISREG(st.st_mode)) {
      if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        throw os::FileErrorFromErrno(path, EACCES);
      mode = st.st_mode & 0777;
      keepMode = true;
    } else if (!S_ISLNK(st.st_mode)) {
      throw os::FileError(path, kNotRegular);
    }
  }
  // A file that takes its name as far as it is written is written in place, so that each block
  // is at its name as soon as it is flushed (a receive relies on that). A symbolic link at the
  // name is removed first and the open refuses to follow one, so a link planted there, even in
  // between, is replaced and never written through.
  if (keep == Keep::kAsWritten) {
    bool linkAtName = exists && S_ISLNK(st.st_mode);
    for (int attempt = 0;; ++attempt) {
      if (linkAtName && ::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw os::FileErrorFromErrno(path, errno);
      int error = 0;
      os::UniqueFd fd = os::TryOpen(
          path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0666, error);
      if (fd.IsOpen()) {
        struct stat opened;
        if (::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode))
          throw os::FileError(path, kNotRegular);
        ClearNonBlocking(fd, path);
        return ByteFile(std::move(fd), path, Mode::kWrite, {}, keep);
      }
      if (error == ELOOP && attempt < 100) {
        linkAtName = true;
        continue;
      }
      throw os::FileErrorFromErrno(path, error);
    }
  }
  // A file without a name until it is whole: should the program be killed first, nothing of it
  // is left behind. It gets its name through /proc; where that or the file system cannot do
  // it, a named temporary file serves.
  // Whether /proc is there does not change while the program runs.
  static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
  if (keep == Keep::kOnlyWhole && procFds) {
    const std::string_view beside = SplitDirectory(path).directory;
    const std::string directory = beside.empty() ? "." : std::string(beside);
    os::UniqueFd fd(::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd.IsOpen()) {
      if (keepMode) (void)::fchmod(fd.Get(), mode);
      ByteFile file(std::move(fd), path, Mode::kWrite, {}, keep);
      file.anonymous_ = true;
      return file;
    }
  }
  for (int attempt = 0;; ++attempt) {
    std::string temporary = TemporaryNameBeside(path);
    os::UniqueFd fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.IsOpen()) {
      // The replaced file's permissions go to the new one, as if it had been overwritten.
      if (keepMode) (void)::fchmod(fd.Get(), mode);
      return ByteFile(std::move(fd), path, Mode::kWrite, std::move(temporary), keep);
    }
    if (errno == EINTR || (errno == EEXIST && attempt < 100)) continue;
    throw os::FileErrorFromErrno(path, errno);
  }
}

ByteFile::ByteFile(os::UniqueFd fd, std::string path, Mode mode, std::string temporary, Keep keep)
    : fd_(std::move(fd)),
      path_(std::move(path)),
      mode_(mode),
      temporary_(std::move(temporary)),
      keep_(keep),
      // Not zero-filled: a byte of it is only ever read or written out after it was filled.
      buffer_(std::make_unique_for_overwrite<uint8_t[]>(kBufferSize)) {}

ByteFile::ByteFile(ByteFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      path_(std::move(other.path_)),
      mode_(other.mode_),
      temporary_(std::exchange(other.temporary_, {})),
      keep_(other.keep_),
      anonymous_(std::exchange(other.anonymous_, false)),
      buffer_(std::move(other.buffer_)),
      start_(std::exchange(other.start_, 0)),
      readEnd_(std::exchange(other.readEnd_, 0)),
      end_(std::exchange(other.end_, 0)),
      position_(std::exchange(other.position_, 0)) {}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::move(other.fd_);
    path_ = std::move(other.path_);
    mode_ = other.mode_;
    temporary_ = std::exchange(other.temporary_, {});
    keep_ = other.keep_;
    anonymous_ = std::exchange(other.anonymous_, false);
    buffer_ = std::move(other.buffer_);
    start_ = std::exchange(other.start_, 0);
    readEnd_ = std::exchange(other.readEnd_, 0);
    end_ = std::exchange(other.end_, 0);
    position_ = std::exchange(other.position_, 0);
  }
  return *this;
}

ByteFile::~ByteFile() { Release(); }

void ByteFile::Release() noexcept {
  if (fd_.IsOpen() && mode_ == Mode::kWrite && keep_ == Keep::kOnlyWhole) Discard();
  else CloseQuietly();
}

void ByteFile::FailWith(int error) const { throw os::FileErrorFromErrno(path_, error); }

void ByteFile::RequireOpen() const {
  if (!fd_.IsOpen()) throw os::FileError(path_, "file is not open");
}

void ByteFile::RequireMode(Mode mode) const {
  RequireOpen();
  if (mode_ != mode)
    throw os::FileError(path_, mode == Mode::kRead ? "file is not open for reading"
                                               : "file is not open for writing");
}

bool ByteFile::Refill() {
  const size_t got = os::ReadSome(fd_.Get(), std::span<uint8_t>(buffer_.get(), kBufferSize), path_);
  start_ = 0;
  readEnd_ = got;
  return got > 0;
}

// The buffer is empty, or the file not open for reading.
uint8_t ByteFile::ReadByteAfterRefill() {
  RequireMode(Mode::kRead);
  if (!Refill()) throw os::FileError(path_, "unexpected end of file");
  ++position_;
  return buffer_[start_++];
}

bool ByteFile::AtEndAfterRefill() {
  RequireMode(Mode::kRead);
  return !Refill();
}

void ByteFile::Read(std::span<uint8_t> out) {
  RequireMode(Mode::kRead);
  size_t done = 0;
  while (done < out.size()) {
    if (start_ == readEnd_ && !Refill()) throw os::FileError(path_, "unexpected end of file");
    const size_t n = std::min(out.size() - done, readEnd_ - start_);
    std::copy_n(buffer_.get() + start_, n, out.begin() + static_cast<std::ptrdiff_t>(done));
    start_ += n;
    done += n;
    position_ += n;
  }
}

std::vector<uint8_t> ByteFile::Read(size_t count) {
  std::vector<uint8_t> bytes(count);
  Read(std::span<uint8_t>(bytes));
  return bytes;
}

void ByteFile::Skip(uint64_t count) {
  RequireMode(Mode::kRead);
  while (count > 0) {
    if (start_ == readEnd_ && !Refill()) throw os::FileError(path_, "unexpected end of file");
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, readEnd_ - start_));
    start_ += n;
    count -= n;
    position_ += n;
  }
}

void ByteFile::WriteByte(uint8_t byte) {
  RequireMode(Mode::kWrite);
  if (end_ == kBufferSize) Flush();
  buffer_[end_++] = byte;
  ++position_;
}

void ByteFile::Write(std::span<const uint8_t> bytes) {
  RequireMode(Mode::kWrite);
  size_t done = 0;
  while (done < bytes.size()) {
    if (end_ == kBufferSize) Flush();
    const size_t n = std::min(bytes.size() - done, kBufferSize - end_);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), n,
                buffer_.get() + end_);
    end_ += n;
    done += n;
    position_ += n;
  }
}

void ByteFile::Flush() {
  RequireOpen();
  if (mode_ != Mode::kWrite) return;
  size_t done = 0;
  try {
    while (done < end_)
      done += os::WriteSome(fd_.Get(), std::span<const uint8_t>(buffer_.get() + done, end_ - done),
                            path_);
  } catch (const os::FileError&) {
    // What could not be written is lost either way; keep the buffer consistent.
    end_ = 0;
    throw;
  }
  end_ = 0;
}

void ByteFile::Sync() {
  Flush();
  // A device that cannot be synced (the null device) has nothing to keep.
  if (mode_ == Mode::kWrite && ::fsync(fd_.Get()) != 0 && errno != EINVAL && errno != EROFS)
    FailWith(errno);
}

void ByteFile::Seek(uint64_t offset) {
  RequireOpen();
  if (mode_ == Mode::kRead) {
    // Bytes already in the buffer start at this offset of the file.
    const uint64_t bufferStart = position_ - start_;
    if (offset >= bufferStart && offset <= bufferStart + readEnd_) {
      start_ = static_cast<size_t>(offset - bufferStart);
      position_ = offset;
      return;
    }
    start_ = readEnd_ = 0;
  } else {
    Flush();
  }
  if (offset > static_cast<uint64_t>(INT64_MAX)) FailWith(EINVAL);
  if (::lseek(fd_.Get(), static_cast<off_t>(offset), SEEK_SET) < 0) FailWith(errno);
  position_ = offset;
}

void ByteFile::Close() {
  if (!fd_.IsOpen()) return;
  start_ = readEnd_ = 0;
  if (mode_ == Mode::kWrite) {
    try {
      Flush();
    } catch (const os::FileError&) {
      fd_.Reset();
      SettleAfterFailure();
      throw;
    }
    if (anonymous_) NameAnonymousFile();
  }
  // On Linux the descriptor is released even when close reports EINTR, so it is not retried.
  if (const int error = fd_.Close(); error != 0) {
    if (mode_ == Mode::kWrite) SettleAfterFailure();
    FailWith(error);
  }
  if (mode_ == Mode::kWrite) Commit();
}

void ByteFile::TakeName() {
  RequireMode(Mode::kWrite);
  Flush();
  if (anonymous_) NameAnonymousFile();
  Commit();
  keep_ = Keep::kAsWritten;
}

void ByteFile::NameAnonymousFile() {
  // Where nothing stands at the name the file takes it at once: the link is made whole or not
  // at all, and it fails rather than replace or follow anything that came there meanwhile.
  if (LinkUnnamed(fd_.Get(), path_)) {
    anonymous_ = false;
    return;
  }
  for (int attempt = 0;; ++attempt) {
    std::string temporary = TemporaryNameBeside(path_);
    if (LinkUnnamed(fd_.Get(), temporary)) {
      temporary_ = std::move(temporary);
      anonymous_ = false;
      return;
    }
    if (errno == EEXIST && attempt < 100) continue;
    const int error = errno;
    Discard();
    FailWith(error);
  }
}

void ByteFile::Commit() {
  if (temporary_.empty()) return;
  const std::string temporary = std::exchange(temporary_, {});
  // rename replaces whatever is at the name, a symbolic link included, and never follows it.
  if (::rename(temporary.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    FailWith(error);
  }
}

void ByteFile::SettleAfterFailure() noexcept {
  // What was written before the failure takes the name, unless only a whole file may.
  if (keep_ == Keep::kOnlyWhole) {
    Discard();
    return;
  }
  try {
    Commit();
  } catch (const os::FileError&) {
    // The failure that brought us here is the one to report.
  }
}

void ByteFile::Discard() noexcept {
  fd_.Reset();
  anonymous_ = false;
  if (!temporary_.empty()) ::unlink(std::exchange(temporary_, {}).c_str());
  start_ = readEnd_ = end_ = 0;
}

void ByteFile::CloseQuietly() noexcept {
  try {
    Close();
  } catch (...) {
  }
}

}  // namespace calcport::files
