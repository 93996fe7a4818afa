// Byte-wise access to one file over a buffered stream, every operation checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace calcport::files {

// A file opened either for reading or for writing. Every failure throws FileError with the
// file's name and the system's reason; reading past the end of the file is such a failure.
// Bytes move through a buffer, so one byte per call costs no system call.
//
// Destruction closes the file without throwing: written bytes still in the buffer are flushed
// if the system lets us, and any error is dropped. Close reports errors.
class ByteFile {
 public:
  // Opens an existing file for reading.
  static ByteFile OpenForReading(const std::string& path);
  // Creates the file for writing; an existing file of that name is replaced.
  static ByteFile Create(const std::string& path);

  ByteFile(ByteFile&& other) noexcept;
  ByteFile& operator=(ByteFile&& other) noexcept;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;
  ~ByteFile();

  const std::string& Path() const { return path_; }
  bool IsOpen() const { return fd_ >= 0; }

  // Reading.
  uint8_t ReadByte();
  // Fills `out` completely or throws.
  void Read(std::span<uint8_t> out);
  std::vector<uint8_t> Read(size_t count);
  void Skip(uint64_t count);
  // True when no byte is left to read.
  bool AtEnd();

  // Writing.
  void WriteByte(uint8_t byte);
  void Write(std::span<const uint8_t> bytes);
  // Hands every written byte still in the buffer to the system, so that it survives the
  // process; a file open for reading has nothing to flush.
  void Flush();

  // Moves to an absolute offset from the start of the file. Moving past the end is allowed;
  // the next read there fails.
  void Seek(uint64_t offset);
  uint64_t Position() const { return position_; }

  // Flushes and closes; a closed file takes no further operation.
  void Close();

 private:
  enum class Mode { kRead, kWrite };
  ByteFile(int fd, std::string path, Mode mode);

  [[noreturn]] void FailWith(int error) const;
  void RequireOpen() const;
  void RequireMode(Mode mode) const;
  bool Refill();
  void CloseQuietly() noexcept;

  int fd_ = -1;
  std::string path_;
  Mode mode_ = Mode::kRead;
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;     // reading: next byte to hand out
  size_t end_ = 0;       // reading: bytes held; writing: bytes waiting to be written
  uint64_t position_ = 0;  // offset in the file of the next byte read or written
};

}  // namespace calcport::files
