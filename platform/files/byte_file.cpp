// Buffered byte-wise file access over POSIX descriptors.
#include "platform/files/byte_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/os/errors.h"
#include "platform/os/posix.h"

namespace calcport::files {
namespace {

constexpr size_t kBufferSize = 64 * 1024;

}  // namespace

ByteFile ByteFile::OpenForReading(const std::string& path) {
  return ByteFile(os::OpenFile(path, O_RDONLY).Release(), path, Mode::kRead);
}

ByteFile ByteFile::Create(const std::string& path) {
  return ByteFile(os::OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0666).Release(), path,
                  Mode::kWrite);
}

ByteFile::ByteFile(int fd, std::string path, Mode mode)
    : fd_(fd), path_(std::move(path)), mode_(mode), buffer_(kBufferSize) {}

ByteFile::ByteFile(ByteFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      mode_(other.mode_),
      buffer_(std::move(other.buffer_)),
      start_(std::exchange(other.start_, 0)),
      end_(std::exchange(other.end_, 0)),
      position_(std::exchange(other.position_, 0)) {}

ByteFile& ByteFile::operator=(ByteFile&& other) noexcept {
  if (this != &other) {
    CloseQuietly();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    mode_ = other.mode_;
    buffer_ = std::move(other.buffer_);
    start_ = std::exchange(other.start_, 0);
    end_ = std::exchange(other.end_, 0);
    position_ = std::exchange(other.position_, 0);
  }
  return *this;
}

ByteFile::~ByteFile() { CloseQuietly(); }

void ByteFile::FailWith(int error) const { throw os::FileErrorFromErrno(path_, error); }

void ByteFile::RequireOpen() const {
  if (fd_ < 0) throw os::FileError(path_, "file is not open");
}

void ByteFile::RequireMode(Mode mode) const {
  RequireOpen();
  if (mode_ != mode)
    throw os::FileError(path_, mode == Mode::kRead ? "file is not open for reading"
                                               : "file is not open for writing");
}

bool ByteFile::Refill() {
  const size_t got = os::ReadSome(fd_, buffer_, path_);
  start_ = 0;
  end_ = got;
  return got > 0;
}

uint8_t ByteFile::ReadByte() {
  RequireMode(Mode::kRead);
  if (start_ == end_ && !Refill()) throw os::FileError(path_, "unexpected end of file");
  ++position_;
  return buffer_[start_++];
}

void ByteFile::Read(std::span<uint8_t> out) {
  RequireMode(Mode::kRead);
  size_t done = 0;
  while (done < out.size()) {
    if (start_ == end_ && !Refill()) throw os::FileError(path_, "unexpected end of file");
    const size_t n = std::min(out.size() - done, end_ - start_);
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(start_), n,
                out.begin() + static_cast<std::ptrdiff_t>(done));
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
    if (start_ == end_ && !Refill()) throw os::FileError(path_, "unexpected end of file");
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, end_ - start_));
    start_ += n;
    count -= n;
    position_ += n;
  }
}

bool ByteFile::AtEnd() {
  RequireMode(Mode::kRead);
  return start_ == end_ && !Refill();
}

void ByteFile::WriteByte(uint8_t byte) {
  RequireMode(Mode::kWrite);
  if (end_ == buffer_.size()) Flush();
  buffer_[end_++] = byte;
  ++position_;
}

void ByteFile::Write(std::span<const uint8_t> bytes) {
  RequireMode(Mode::kWrite);
  size_t done = 0;
  while (done < bytes.size()) {
    if (end_ == buffer_.size()) Flush();
    const size_t n = std::min(bytes.size() - done, buffer_.size() - end_);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), n,
                buffer_.begin() + static_cast<std::ptrdiff_t>(end_));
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
      done += os::WriteSome(fd_, std::span<const uint8_t>(buffer_).subspan(done, end_ - done), path_);
  } catch (const os::FileError&) {
    // What could not be written is lost either way; keep the buffer consistent.
    end_ = 0;
    throw;
  }
  end_ = 0;
}

void ByteFile::Seek(uint64_t offset) {
  RequireOpen();
  if (mode_ == Mode::kRead) {
    // Bytes already in the buffer start at this offset of the file.
    const uint64_t bufferStart = position_ - start_;
    if (offset >= bufferStart && offset <= bufferStart + end_) {
      start_ = static_cast<size_t>(offset - bufferStart);
      position_ = offset;
      return;
    }
    start_ = end_ = 0;
  } else {
    Flush();
  }
  if (offset > static_cast<uint64_t>(INT64_MAX)) FailWith(EINVAL);
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) FailWith(errno);
  position_ = offset;
}

void ByteFile::Close() {
  if (fd_ < 0) return;
  if (mode_ == Mode::kWrite) {
    try {
      Flush();
    } catch (...) {
      os::UniqueFd closed(std::exchange(fd_, -1));
      throw;
    }
  }
  if (const int error = os::UniqueFd(std::exchange(fd_, -1)).Close(); error != 0) FailWith(error);
}

void ByteFile::CloseQuietly() noexcept {
  try {
    Close();
  } catch (...) {
  }
}

}  // namespace calcport::files
