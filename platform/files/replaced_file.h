// Output files that never leave a part of themselves at their name, and never write through
// whatever stood at it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/files/byte_file.h"
#include "platform/os/errors.h"

namespace calcport::files {

// What becomes of a file that stands at a name when a new file takes the name.
enum class Earlier {
  kReplaced,  // it is replaced
  kKept,      // it is kept under its KeptName (an older file there is replaced)
};

// The name an earlier file is kept under: the whole name with ".bak" behind it (A.85N gives
// A.85N.bak), so that files of two kinds with one base name (A.85N, A.85P) never share one.
// A name too long for the file system to take ".bak" behind it is cut before it.
std::string KeptName(const std::string& path);

// Keeps what stands at `path` under its KeptName and leaves it at `path` as well, until a new
// file replaces it there: the kept name is a second name of the same file (a copy, on a file
// system without hard links), and a symbolic link is kept as a link. What stood at the kept name
// is replaced, a link there included, and never written through. Returns the kept name, or an
// empty string when nothing that could be replaced stood at `path`. Throws FileError, naming the
// kept name, when the earlier file could not be kept; it is then still at `path`, unchanged.
std::string KeepEarlier(const std::string& path);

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
  // With Earlier::kKept, a file at the name when the new one takes it is kept (KeepEarlier).
  explicit ReplacedFile(const std::string& path, Earlier earlier = Earlier::kReplaced);

  const std::string& Path() const { return path_; }
  bool IsOpen() const { return file_.has_value(); }
  // The file being written; FileError once it is committed or dropped.
  ByteFile& File();

  // Flushes, syncs and renames the file over its name; the directory is synced after it. (On
  // a file system kept in memory only, such as tmpfs, there is nothing to sync.) Returns the
  // name the earlier file was kept under, empty when none was. Should the earlier file not be
  // kept, the new one is dropped and the name keeps what it held.
  std::string Commit();
  // Closes the file unnamed: the name keeps what it held. Never throws.
  void Drop() noexcept;

 private:
  std::string path_;
  Earlier earlier_;
  std::optional<ByteFile> file_;
};

// A file that grows under a name of its own while it is written, so that every byte flushed is
// on disk under that name at once, and that takes its final name only once it is whole: a
// program that ends part-way, even one that is killed, leaves what it had written under
// `keptAs` and the final name as it was. An earlier file at `keptAs`, or a link there, is
// replaced when the file is created, never written through. With Earlier::kKept, an earlier file
// at `keptAs` is kept when the file is created, and one at `path` when the file takes that name
// (KeepEarlier).
class GrowingFile {
 public:
  // Throws FileError when either name could not take a file, before anything is written.
  GrowingFile(const std::string& path, const std::string& keptAs,
              Earlier earlier = Earlier::kReplaced);
  GrowingFile(const GrowingFile&) = delete;
  GrowingFile& operator=(const GrowingFile&) = delete;
  ~GrowingFile();

  const std::string& Path() const { return path_; }
  const std::string& KeptAs() const { return keptAs_; }
  // The name an earlier file at `keptAs` was kept under when the file was created; empty when
  // none was.
  const std::string& EarlierPartKeptAs() const { return earlierPart_; }
  ByteFile& File();

  // Flushes, syncs and renames the file from `keptAs` to its final name. Returns the name the
  // earlier file at the final name was kept under, empty when none was; should it not be kept,
  // the file stays whole under `keptAs` and the final name keeps what it held.
  std::string Commit();
  // Ended early: the file is closed under `keptAs` with what it holds, and true returned; a
  // file that holds nothing is removed instead, and false returned. Destruction does the same,
  // without throwing.
  bool Keep();

 private:
  std::string path_;
  std::string keptAs_;
  Earlier earlier_;
  std::string earlierPart_;
  std::optional<ByteFile> file_;
};

// Symbolic links. A file the program writes under a name of its own choosing (a received
// variable, a converted stream, a rescue copy) replaces a link at that name and never writes
// through it, so that a link planted there cannot send the bytes elsewhere. A file the user
// opened by its name in the editor is the file the link names: saving it writes that file (under
// the same rules as any other), and the link stays a link. SaveOver takes which of the two a
// save is; every other writer here replaces.
enum class AtLink { kReplace, kFollow };

// The name of the backup copy kept when a file is saved over: the extension becomes ".BAK"
// (NOTES.TXT gives NOTES.BAK, README gives README.BAK).
std::string BackupName(const std::string& fileName);

struct SaveOptions {
  // Whether the file as it was before the save is kept under its BackupName, beside the file
  // that is written.
  bool backup = false;
  AtLink link = AtLink::kReplace;
};

// A save that failed, and whether it failed at making the new file (or its backup), or at
// writing it. The file at the name is whole either way: the old one, or the new one where the
// failure came after it took the name.
class SaveFailed : public os::FileError {
 public:
  SaveFailed(const os::FileError& error, bool creating)
      : os::FileError(error), creating_(creating) {}
  bool Creating() const { return creating_; }

 private:
  bool creating_;
};

// Saves `bytes` as the whole of the file at `path`, as an editor saves over a file: the file
// keeps what it was (owner, group and mode), and the backup, when asked for and a file was
// there, holds what it held (an older backup is replaced).
//
// The new text is written beside the file, synced, and takes the name in one step, so that a
// save that fails leaves the old file whole. The file is written in place instead, after its
// backup has been made, where a new file could not be what the old one was: a file with several
// names (hard links), which must stay one file; a file whose owner or group this process cannot
// give a new file; and a writable file in a directory that cannot take a new one (there without
// a backup, which could not be made either). An in-place save that fails can leave the file
// part-written; its backup then holds the old text.
//
// Throws SaveFailed.
void SaveOver(const std::string& path, std::span<const uint8_t> bytes, const SaveOptions& options);

// Puts a new, empty file at `path` at once and opens it for writing in place: an earlier file
// there, a symbolic link or another name of a file with several names is replaced, never
// written through or truncated.
ByteFile CreateFresh(const std::string& path);

}  // namespace calcport::files
