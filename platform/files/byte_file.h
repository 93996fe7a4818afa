// Byte-wise access to one file over a buffered stream, every operation checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/os/posix.h"

namespace calcport::files {

// A file opened either for reading or for writing. Every failure throws FileError with the
// file's name and the system's reason; reading past the end of the file is such a failure.
// Bytes move through a buffer, so one byte per call costs no system call; a byte read from the
// buffer costs no more than a comparison (the checks are made when the buffer is refilled).
//
// Reading opens regular files only: a device, a pipe or a socket (or a link to one) could block
// the open or never end, so it is refused with a FileError before anything is read. (A directory
// opens, and its first read fails with the system's "Is a directory".)
//
// Writing never goes through a symbolic link planted at the name, nor into another name of the
// same file: the bytes go to a new temporary file in the same directory, which is renamed over
// the name when the file is closed. The name then holds the new file; a link that stood there is
// replaced, and what it pointed to is left as it was. Until then the name keeps what it held.
// (With Keep::kOnlyWhole the new file has no name at all until then, where the file system
// allows it, so that a program killed part-way leaves nothing behind.)
// An existing file that we may not write is not replaced, as it would not be overwritten.
//
// Destruction closes the file without throwing: written bytes still in the buffer are flushed
// if the system lets us, and any error is dropped. Close reports errors.
class ByteFile {
 public:
  // What becomes of a written file that is not closed (a transfer stopped part-way, an error
  // that unwinds past it).
  enum class Keep {
    kAsWritten,  // it takes the name as far as it was written
    kOnlyWhole,  // it is dropped, and the name keeps what it held before
  };

  // Opens an existing file for reading.
  static ByteFile OpenForReading(const std::string& path);
  // Creates the file for writing; an existing file of that name is replaced when the new one is
  // closed (or, with Keep::kAsWritten, destroyed).
  static ByteFile Create(const std::string& path, Keep keep = Keep::kAsWritten);

  ByteFile(ByteFile&& other) noexcept;
  ByteFile& operator=(ByteFile&& other) noexcept;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;
  ~ByteFile();

  const std::string& Path() const { return path_; }
  bool IsOpen() const { return fd_.IsOpen(); }
  // The open file's descriptor, for what is set on the file itself (its owner) before it takes
  // its name; -1 once closed.
  int Descriptor() const { return fd_.Get(); }

  // Reading.
  uint8_t ReadByte() {
    if (start_ < readEnd_) [[likely]] {
      ++position_;
      return buffer_[start_++];
    }
    return ReadByteAfterRefill();
  }
  // Fills `out` completely or throws.
  void Read(std::span<uint8_t> out);
  std::vector<uint8_t> Read(size_t count);
  void Skip(uint64_t count);
  // True when no byte is left to read.
  bool AtEnd() { return start_ == readEnd_ && AtEndAfterRefill(); }

  // Writing.
  void WriteByte(uint8_t byte);
  void Write(std::span<const uint8_t> bytes);
  // Hands every written byte still in the buffer to the system, so that it survives the
  // process; a file open for reading has nothing to flush.
  void Flush();
  // Flushes and has the system put the written bytes on the disk itself, so that they outlive
  // a crash of the machine, not only of the program.
  void Sync();

  // Moves to an absolute offset from the start of the file. Moving past the end is allowed;
  // the next read there fails.
  void Seek(uint64_t offset);
  uint64_t Position() const { return position_; }

  // Flushes and closes; a file being written then takes its name. A closed file takes no
  // further operation.
  void Close();
  // Closes a file being written without giving it the name: what was written is dropped, and
  // the name keeps what it held. Never throws.
  void Discard() noexcept;
  // A file created with Keep::kOnlyWhole takes its name now, what it holds so far flushed, and
  // is written in place from here on, as one created with Keep::kAsWritten. What stood at the
  // name is replaced, never written through.
  void TakeName();

 private:
  enum class Mode { kRead, kWrite };
  ByteFile(os::UniqueFd fd, std::string path, Mode mode, std::string temporary = {},
           Keep keep = Keep::kAsWritten);

  [[noreturn]] void FailWith(int error) const;
  void RequireOpen() const;
  void RequireMode(Mode mode) const;
  bool Refill();
  uint8_t ReadByteAfterRefill();
  bool AtEndAfterRefill();
  void CloseQuietly() noexcept;
  void Release() noexcept;
  void NameAnonymousFile();
  void Commit();
  void SettleAfterFailure() noexcept;

  os::UniqueFd fd_;
  std::string path_;
  Mode mode_ = Mode::kRead;
  // Writing: the temporary file that takes the name on Close; empty when the name is a device
  // written in place.
  std::string temporary_;
  Keep keep_ = Keep::kAsWritten;
  bool anonymous_ = false;  // writing: a file without a name yet (Keep::kOnlyWhole)
  std::unique_ptr<uint8_t[]> buffer_;
  // Reading: the bytes held are buffer_[start_, readEnd_). Both are 0 unless the file is open
  // for reading, so that no byte is handed out otherwise.
  size_t start_ = 0;
  size_t readEnd_ = 0;
  size_t end_ = 0;       // writing: bytes waiting to be written
  uint64_t position_ = 0;  // offset in the file of the next byte read or written
};

}  // namespace calcport::files
