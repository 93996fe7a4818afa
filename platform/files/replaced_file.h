// Output files that never leave a part of themselves at their name, and never write through
// whatever stood at it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/byte_file.h"

namespace calcport::files {

// A file that takes its name only once it is whole. It is written under no name in the
// directory of its name (under a hidden temporary name where the file system cannot do that);
// Commit syncs it and renames it over the name, so that the name holds either what it held
// before or the whole new file, never a part of it. What stood at the name is replaced, never
// written through: a symbolic link keeps pointing where it did, and a file with other names
// keeps its bytes under them. A file that is not committed (a transfer stopped, an error that
// unwinds past it) is dropped, and nothing of it is left behind.
class ReplacedFile {
 public:
  // Throws FileError when the name could not take a file: its directory is missing, a
  // directory stands there, or a file that we may not write.
  explicit ReplacedFile(const std::string& path);

  const std::string& Path() const { return path_; }
  bool IsOpen() const { return file_.has_value(); }
  // The file being written; FileError once it is committed or dropped.
  ByteFile& File();

  // Flushes, syncs and renames the file over its name; the directory is synced after it. (On
  // a file system kept in memory only, such as tmpfs, there is nothing to sync.)
  void Commit();
  // Closes the file unnamed: the name keeps what it held. Never throws.
  void Drop() noexcept;

 private:
  std::string path_;
  std::optional<ByteFile> file_;
};

// A file that grows under a name of its own while it is written, so that every byte flushed is
// on disk under that name at once, and that takes its final name only once it is whole: a
// program that ends part-way, even one that is killed, leaves what it had written under
// `keptAs` and the final name as it was. An earlier file at `keptAs`, or a link there, is
// replaced when the file is created, never written through.
class GrowingFile {
 public:
  // Throws FileError when either name could not take a file, before anything is written.
  GrowingFile(const std::string& path, const std::string& keptAs);
  GrowingFile(const GrowingFile&) = delete;
  GrowingFile& operator=(const GrowingFile&) = delete;
  ~GrowingFile();

  const std::string& Path() const { return path_; }
  const std::string& KeptAs() const { return keptAs_; }
  ByteFile& File();

  // Flushes, syncs and renames the file from `keptAs` to its final name.
  void Commit();
  // Ended early: the file is closed under `keptAs` with what it holds, and true returned; a
  // file that holds nothing is removed instead, and false returned. Destruction does the same,
  // without throwing.
  bool Keep();

 private:
  std::string path_;
  std::string keptAs_;
  std::optional<ByteFile> file_;
};

// Puts a new, empty file at `path` at once and opens it for writing in place: an earlier file
// there, a symbolic link or another name of a file with several names is replaced, never
// written through or truncated.
ByteFile CreateFresh(const std::string& path);

}  // namespace calcport::files
