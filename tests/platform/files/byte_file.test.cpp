/*
 * Exercises `ByteFile` against real files, pipes and devices in a scratch directory: buffered
 * reading, writing and seeking, the errors reported, and what is at a name before, during and
 * after a write. Files written with `kAsWritten` keep what was written even without a close, while
 * `kOnlyWhole` files appear at their name only through a successful `Close`. Contents and
 * directory listings are checked with the standard library, apart from the class under test. Tests
 * that need resource limits or a killed process run their body in a forked child, and one test
 * hooks the moment before a file is opened.
 */
#include "platform/files/byte_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/os/errors.h"
#include "platform/os/posix.h"
#include "support/scratch_directory.h"

namespace calcport::files {
namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own scratch
// directory.
struct ByteFileTest : ::testing::Test {
  std::string File(const char* name) const { return (dir / name).string(); }
  // Reads through a standard stream, so that a mistake in `ByteFile` cannot hide itself in the
  // check.
  std::vector<uint8_t> Contents(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // 200000 bytes: more than one buffer's worth, so refills and flushes happen in between.
  static std::vector<uint8_t> Pattern() {
    std::vector<uint8_t> bytes(200000);
    // `i * 7` alone would repeat every 256 bytes; adding `i / 256` shifts each block, so byte 0 is
    // 0 but byte 256 is 1, and data misplaced by one block is noticed.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return bytes;
  }
  void WritePattern(const std::string& path) {
    ByteFile file = ByteFile::Create(path);
    file.Write(Pattern());
    file.Close();
  }

  testing::ScratchDirectory scratch;
  // Members are initialised in the order of declaration, so this must stay below `scratch`, whose
  // path it takes.
  std::filesystem::path dir = scratch.Path();
};

TEST_F(ByteFileTest, BytesAndSpansWrittenAreReadBackInOrder) {
  const auto pattern = Pattern();
  {
    ByteFile file = ByteFile::Create(File("a"));
    // A single byte first moves the span to offset 1, so it does not begin where the buffer does.
    file.WriteByte(0x41);
    file.Write(pattern);
    file.WriteByte(0x42);
    // The position counts every byte handed over, whether it has reached the file or is still in
    // the buffer: 1 + 200000 + 1.
    EXPECT_EQ(file.Position(), pattern.size() + 2);
    file.Close();
  }
  ByteFile file = ByteFile::OpenForReading(File("a"));
  EXPECT_EQ(file.ReadByte(), 0x41);
  std::vector<uint8_t> back(pattern.size());
  file.Read(back);
  EXPECT_EQ(back, pattern);
  EXPECT_FALSE(file.AtEnd());
  EXPECT_EQ(file.ReadByte(), 0x42);
  EXPECT_TRUE(file.AtEnd());
}

TEST_F(ByteFileTest, ReadingPastTheEndFailsWithTheFileName) {
  WritePattern(File("p"));
  ByteFile file = ByteFile::OpenForReading(File("p"));
  // Leaves exactly one byte: the next read must still succeed, and only the one after it fails.
  file.Skip(Pattern().size() - 1);
  file.ReadByte();
  try {
    file.ReadByte();
    FAIL() << "read past the end";
  } catch (const os::FileError& e) {
    EXPECT_EQ(e.Path(), File("p"));
    EXPECT_EQ(e.Reason(), "unexpected end of file");
  }
  // A span that the file cannot fill, and a skip beyond the end, fail the same way.
  file.Seek(10);
  EXPECT_THROW(file.Read(Pattern().size()), os::FileError);
  // Sets the start anew, so that the skip does not depend on where the failed read left the
  // position. From 10, only 199990 of the 200000 bytes asked for remain.
  file.Seek(10);
  EXPECT_THROW(file.Skip(Pattern().size()), os::FileError);
}

TEST_F(ByteFileTest, OpenFailuresCarryTheSystemsReason) {
  try {
    ByteFile::OpenForReading(File("missing"));
    FAIL();
  } catch (const os::FileError& e) {
    EXPECT_EQ(e.Path(), File("missing"));
    EXPECT_EQ(e.Reason(), "No such file or directory");
  }
  try {
    ByteFile::Create(File("no/such/dir"));
    FAIL();
  } catch (const os::FileError& e) {
    EXPECT_EQ(e.Reason(), "No such file or directory");
  }
  // Opening a directory succeeds here; the system's refusal comes with the first read.
  ByteFile directory = ByteFile::OpenForReading(dir.string());
  try {
    directory.ReadByte();
    FAIL();
  } catch (const os::FileError& e) {
    EXPECT_EQ(e.Reason(), "Is a directory");
  }
}

TEST_F(ByteFileTest, CreateReplacesAnExistingFile) {
  WritePattern(File("r"));
  ByteFile file = ByteFile::Create(File("r"));
  file.WriteByte(9);
  file.Close();
  // One byte instead of 200000: nothing of the longer old contents stays behind the new.
  EXPECT_EQ(Contents(File("r")), std::vector<uint8_t>{9});
}

TEST_F(ByteFileTest, SeekMovesWithinAndBeyondTheBuffer) {
  WritePattern(File("s"));
  const auto pattern = Pattern();
  ByteFile file = ByteFile::OpenForReading(File("s"));
  // The order mixes long jumps forward and back with short ones, takes both sides of offset 65536,
  // and includes the last byte and the first.
  for (uint64_t offset : {uint64_t{5}, uint64_t{150000}, uint64_t{3}, uint64_t{65535},
                          uint64_t{65536}, uint64_t{199999}, uint64_t{0}}) {
    file.Seek(offset);
    EXPECT_EQ(file.Position(), offset);
    EXPECT_EQ(file.ReadByte(), pattern[offset]) << offset;
  }
  file.Seek(pattern.size());
  EXPECT_TRUE(file.AtEnd());
  // Going past the end is no error in itself, only reading there is. An offset cut to 32 bits
  // would become 0, where the file has bytes, and `AtEnd` would then be false.
  file.Seek(uint64_t{1} << 32);
  EXPECT_TRUE(file.AtEnd());
  EXPECT_THROW(file.ReadByte(), os::FileError);
}

TEST_F(ByteFileTest, SeekWhileWritingOverwritesInPlace) {
  ByteFile file = ByteFile::Create(File("w"));
  file.Write(std::vector<uint8_t>{1, 2, 3, 4});
  // Goes back over bytes just written; the one written there replaces the 2, and the 3 and 4
  // behind it stay.
  file.Seek(1);
  file.WriteByte(9);
  file.Close();
  EXPECT_EQ(Contents(File("w")), (std::vector<uint8_t>{1, 9, 3, 4}));
}

TEST_F(ByteFileTest, DestructionKeepsWhatWasWritten) {
  {
    // Relies on the default way of keeping a file; a `kOnlyWhole` file would be dropped at the end
    // of this block.
    ByteFile file = ByteFile::Create(File("d"));
    file.Write(std::vector<uint8_t>{7, 8});
  }
  EXPECT_EQ(Contents(File("d")), (std::vector<uint8_t>{7, 8}));
}

TEST_F(ByteFileTest, CloseReportsAFullDiskAndDestructionDoesNot) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  {
    // Linux's /dev/full can be opened, but each write to it fails for lack of space. The single
    // byte waits in the buffer, so the error first shows in `Close`.
    ByteFile file = ByteFile::Create("/dev/full");
    file.WriteByte(1);
    try {
      file.Close();
      FAIL() << "close reported success";
    } catch (const os::FileError& e) {
      EXPECT_EQ(e.Path(), "/dev/full");
      EXPECT_EQ(e.Reason(), "No space left on device");
    }
    // A failed close still closes the file, so there is nothing left to try again when it is
    // destroyed.
    EXPECT_FALSE(file.IsOpen());
  }
  {
    // The same failure now happens in the destructor, where an escaping exception would end the
    // program. Callers who need to know about it must call `Close` themselves.
    ByteFile file = ByteFile::Create("/dev/full");
    file.WriteByte(1);
  }  // no exception escapes the destructor
}

TEST_F(ByteFileTest, OperationsOutsideTheFilesModeFail) {
  ByteFile out = ByteFile::Create(File("m"));
  EXPECT_THROW(out.ReadByte(), os::FileError);
  EXPECT_THROW(out.AtEnd(), os::FileError);
  out.Close();
  EXPECT_THROW(out.WriteByte(1), os::FileError);
  out.Close();  // a second close does nothing
  ByteFile in = ByteFile::OpenForReading(File("m"));
  EXPECT_THROW(in.WriteByte(1), os::FileError);
}

// A byte comes out of the buffer only while the file is open for reading: not from the bytes
// a file being written holds, nor from what a closed or moved file had read ahead.
TEST_F(ByteFileTest, NoBufferedByteIsReadOutsideAFileOpenForReading) {
  WritePattern(File("r"));
  ByteFile writing = ByteFile::Create(File("w"));
  writing.Write(Pattern());  // some of it still in the buffer
  ByteFile closed = ByteFile::OpenForReading(File("r"));
  closed.ReadByte();
  closed.Close();
  ByteFile moved = ByteFile::OpenForReading(File("r"));
  moved.ReadByte();
  // Moving leaves `moved` without an open file, so it has to answer just as a closed one does.
  ByteFile taker = std::move(moved);
  const struct {
    ByteFile* file;
    const char* reason;
  } cases[] = {{&writing, "file is not open for reading"},
               {&closed, "file is not open"},
               {&moved, "file is not open"}};
  for (const auto& c : cases) {
    for (const bool atEnd : {false, true}) {
      try {
        if (atEnd) c.file->AtEnd();
        else c.file->ReadByte();
        // Records the failure and goes on, so the remaining files and calls are still tried.
        ADD_FAILURE() << c.reason << (atEnd ? ": AtEnd" : ": ReadByte") << " did not fail";
      } catch (const os::FileError& e) {
        EXPECT_EQ(e.Reason(), c.reason) << (atEnd ? "AtEnd" : "ReadByte");
      }
    }
  }
  // The new owner continues after the one byte read before the move, at byte 1 of the pattern.
  EXPECT_EQ(taker.ReadByte(), Pattern()[1]);
}

TEST_F(ByteFileTest, MovedFileKeepsItsPosition) {
  WritePattern(File("v"));
  ByteFile first = ByteFile::OpenForReading(File("v"));
  first.Skip(100);
  ByteFile second = std::move(first);
  EXPECT_FALSE(first.IsOpen());
  EXPECT_EQ(second.Position(), 100u);
  // The position and the bytes behind it move together: after skipping 100, the next byte is the
  // pattern's byte 100.
  EXPECT_EQ(second.ReadByte(), Pattern()[100]);
}

// The names in the directory: a temporary file left behind shows here.
std::vector<std::string> NamesIn(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  // A directory is listed in no particular order, and the tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary that is destroyed at the end of the statement, which closes the
  // file; the bytes are there when the function returns.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

TEST_F(ByteFileTest, APlantedLinkIsReplacedAndItsTargetLeftAlone) {
  // The target lies outside the directory written in, as a planted link's would.
  const std::filesystem::path target = scratch.Root() / "victim";
  WriteBytes(target, {1, 2, 3});
  std::filesystem::create_symlink(target, dir / "A.85N");
  std::filesystem::create_symlink(scratch.Root() / "nowhere", dir / "B.85N");  // dangling
  for (const char* name : {"A.85N", "B.85N"}) {
    for (ByteFile::Keep keep : {ByteFile::Keep::kAsWritten, ByteFile::Keep::kOnlyWhole}) {
      ByteFile file = ByteFile::Create(File(name), keep);
      file.WriteByte(9);
      file.Close();
      // Looks at the entry itself without following it, so a link still in place would be seen
      // even if its target held the right byte.
      EXPECT_FALSE(std::filesystem::is_symlink(dir / name)) << name;
      EXPECT_EQ(Contents(File(name)), std::vector<uint8_t>{9}) << name;
    }
  }
  EXPECT_EQ(Contents(target.string()), (std::vector<uint8_t>{1, 2, 3}));
  // Writing through the dangling link would have created this file.
  EXPECT_FALSE(std::filesystem::exists(scratch.Root() / "nowhere"));
  EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{"A.85N", "B.85N"}));
}

// Another process that plants the link again at the name whenever the file is about to be
// opened, a few times over.
struct Replanter {
  static inline std::string name;
  static inline std::filesystem::path target;
  static inline int left = 0;
  static void BeforeOpen(const std::string& path) {
    // Other files opened meanwhile are left alone, and the count limits the planting, so that an
    // open that tries again meets a free name in the end.
    if (path != name || left == 0) return;
    --left;
    std::error_code ignored;
    std::filesystem::remove(name, ignored);
    std::filesystem::create_symlink(target, name);
  }
};

TEST_F(ByteFileTest, ALinkPlantedBetweenTheRemovalAndTheOpenIsNeverWrittenThrough) {
  const std::filesystem::path target = scratch.Root() / "victim";
  WriteBytes(target, {1, 2, 3});
  struct Case {
    const char* what;
    bool linkAtFirst;
  };
  for (const Case& c : {Case{"a link at the name", true}, Case{"nothing at the name", false}}) {
    SCOPED_TRACE(c.what);
    Replanter::name = File("A.85N");
    Replanter::target = target;
    // The removal and the open must be repeated until the third link has been met.
    Replanter::left = 3;
    // Clears what the case before left at the name, so that the second case really starts with
    // nothing there.
    std::filesystem::remove(dir / "A.85N");
    if (c.linkAtFirst) std::filesystem::create_symlink(target, dir / "A.85N");
    // Gives back the hook set before, which is restored on both ways out; otherwise later tests
    // would open their files with links being planted.
    const os::BeforeOpen before = os::SetBeforeOpen(&Replanter::BeforeOpen);
    try {
      ByteFile file = ByteFile::Create(File("A.85N"));
      file.WriteByte(9);
      file.Close();
    } catch (...) {
      os::SetBeforeOpen(before);
      throw;
    }
    os::SetBeforeOpen(before);
    EXPECT_EQ(Replanter::left, 0) << "the open did not meet every planted link";
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "A.85N"));
    EXPECT_EQ(Contents(File("A.85N")), std::vector<uint8_t>{9});
    EXPECT_EQ(Contents(target.string()), (std::vector<uint8_t>{1, 2, 3}));
  }
}

TEST_F(ByteFileTest, AWholeOnlyFileLeavesTheOldContentsAtTheNameUntilItIsClosed) {
  WriteBytes(dir / "old", {5, 5});
  // Read access for the group and none for others is a mode chosen to be recognised afterwards,
  // when the new contents have taken the old file's place.
  chmod(File("old").c_str(), 0640);
  ByteFile file = ByteFile::Create(File("old"), ByteFile::Keep::kOnlyWhole);
  file.Write(Pattern());
  // The pattern is larger than the buffer, so part of it has been written out by now, but not to
  // this name.
  EXPECT_EQ(Contents(File("old")), (std::vector<uint8_t>{5, 5}));
  file.Close();
  EXPECT_EQ(Contents(File("old")), Pattern());
  EXPECT_EQ(std::filesystem::status(dir / "old").permissions(),
            std::filesystem::perms(0640)) << "the replaced file's permissions are kept";
  // No second name remains from the time before the close.
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"old"});
}

TEST_F(ByteFileTest, AFileKeptAsWrittenIsAtItsNameAsSoonAsItIsFlushed) {
  WriteBytes(dir / "old", {5, 5});
  chmod(File("old").c_str(), 0640);
  ByteFile file = ByteFile::Create(File("old"));
  file.Write(Pattern());
  // Flushing is enough in this mode; the new contents are read at the name while the file is still
  // open.
  file.Flush();
  EXPECT_EQ(Contents(File("old")), Pattern());
  EXPECT_EQ(std::filesystem::status(dir / "old").permissions(), std::filesystem::perms(0640));
  file.Close();
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"old"});
}

TEST_F(ByteFileTest, AFileThatMayOnlyBeWholeIsDroppedUnlessClosed) {
  WriteBytes(dir / "out.92_", {1, 2});
  {
    ByteFile file = ByteFile::Create(File("out.92_"), ByteFile::Keep::kOnlyWhole);
    file.Write(Pattern());
  }
  {
    ByteFile file = ByteFile::Create(File("out.92_"), ByteFile::Keep::kOnlyWhole);
    file.Write(Pattern());
    // Discarding gives up the new contents for good, and the `Close` after it must not put them at
    // the name.
    file.Discard();
    file.Close();  // nothing left to close
  }
  EXPECT_EQ(Contents(File("out.92_")), (std::vector<uint8_t>{1, 2}));
  {
    // With no earlier file at the name, dropping the new one must leave no entry at all, not an
    // empty file.
    ByteFile file = ByteFile::Create(File("new.92_"), ByteFile::Keep::kOnlyWhole);
    file.WriteByte(1);
  }
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"out.92_"});
}

TEST_F(ByteFileTest, ADirectoryOrAnUnwritableFileAtTheNameIsNotReplaced) {
  std::filesystem::create_directory(dir / "sub");
  try {
    ByteFile::Create(File("sub"));
    FAIL() << "a directory was replaced";
  } catch (const os::FileError& e) {
    EXPECT_EQ(e.Path(), File("sub"));
    EXPECT_EQ(e.Reason(), "Is a directory");
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "sub"));
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"sub"});
  // The permission bits do not stop root, so the rest would not fail as expected.
  if (geteuid() == 0) GTEST_SKIP() << "root may write every file";
  WriteBytes(dir / "ro", {4});
  // The directory itself is writable and would allow the entry to be replaced; the file's own mode
  // must be what prevents it.
  chmod(File("ro").c_str(), 0444);
  EXPECT_THROW(ByteFile::Create(File("ro")), os::FileError);
  EXPECT_EQ(Contents(File("ro")), std::vector<uint8_t>{4});
}

// Runs `body` in a child process and gives its exit status; the child may change its limits and
// signals, or be killed, without touching the test process.
template <typename Body>
int InChild(Body body, int killAfterReady = 0) {
  // The child writes one byte into this pipe to say that it is ready; the parent waits for that
  // before it sends any signal.
  int ready[2];
  EXPECT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    body(ready[1]);
    // Leaves without static destructors or exit handlers, which belong to the test process the
    // child is a copy of.
    _exit(0);
  }
  // The parent must give up its own writing end; otherwise its read would wait forever if the
  // child ended without a word.
  close(ready[1]);
  char byte;
  const bool isReady = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  if (isReady && killAfterReady != 0) kill(pid, killAfterReady);
  int status = 0;
  waitpid(pid, &status, 0);
  // The raw status from `waitpid`, to be taken apart with `WIFEXITED`, `WTERMSIG` and the like.
  return status;
}

TEST_F(ByteFileTest, AFileSizeLimitLeavesAWholeOnlyFileUnwrittenAndAnotherAsFarAsWritten) {
  struct Case { ByteFile::Keep keep; size_t left; };
  // The pattern has 200000 bytes and the limit is 100000. A whole-only file therefore leaves the
  // two old bytes, while the other keeps the 100000 that fitted.
  const Case cases[] = {{ByteFile::Keep::kOnlyWhole, 2}, {ByteFile::Keep::kAsWritten, 100000}};
  for (const Case& c : cases) {
    // Puts the two old bytes back for each round, as the one before may have changed the file.
    WriteBytes(dir / "out", {1, 2});
    const int status = InChild([&](int ready) {
      signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
      // Sets the hard limit too, which an ordinary process cannot raise again; this is one reason
      // for the child process.
      const rlimit limit{100000, 100000};
      setrlimit(RLIMIT_FSIZE, &limit);
      (void)!write(ready, "r", 1);
      try {
        ByteFile file = ByteFile::Create(File("out"), c.keep);
        file.Write(Pattern());
        file.Close();
      } catch (const os::FileError& e) {
        // Status 3 means the expected error, 4 another one, and 0, given by `InChild`, none at
        // all. The file is destroyed on leaving the `try` block, before this line, so `_exit` does
        // not skip its cleanup.
        _exit(e.Reason() == "File too large" ? 3 : 4);
      }
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(Contents(File("out")).size(), c.left);
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"out"});
  }
}

TEST_F(ByteFileTest, AProgramKilledWhileWritingAWholeOnlyFileLeavesNothingOfIt) {
  WriteBytes(dir / "out.92_", {1, 2});
  const int status = InChild(
      [&](int ready) {
        ByteFile file = ByteFile::Create(File("out.92_"), ByteFile::Keep::kOnlyWhole);
        file.Write(Pattern());
        (void)!write(ready, "r", 1);
        // Keeps writing until the signal arrives, so the child is always stopped with the file
        // unfinished. The default action of SIGTERM runs no destructors, so the clean directory
        // below cannot depend on them.
        for (;;) file.Write(Pattern());
      },
      SIGTERM);
  // Makes sure that the signal ended the child, and not an error that it met while writing.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(Contents(File("out.92_")), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"out.92_"});
}

TEST_F(ByteFileTest, OnlyRegularFilesAreOpenedForReadingAndAtOnce) {
  // Opening a pipe for reading normally waits for a writer, and there is none here: an open that
  // waited would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(File("F.85P").c_str(), 0644), 0);
  // The link leads to the pipe, so the kind of file must be judged by what is opened and not by
  // the entry at the name. The next one leads to a device that never ends.
  std::filesystem::create_symlink(dir / "F.85P", dir / "link.85P");
  std::filesystem::create_symlink("/dev/zero", dir / "Z.TXT");
  for (const char* name : {"F.85P", "link.85P", "Z.TXT"}) {
    try {
      ByteFile::OpenForReading(File(name));
      FAIL() << name << " was opened";
    } catch (const os::FileError& e) {
      EXPECT_EQ(e.Path(), File(name));
      EXPECT_TRUE(e.Reason().starts_with("not a regular file")) << e.Reason();
    }
  }
  // Nor is a pipe written, which would wait for a reader.
  EXPECT_THROW(ByteFile::Create(File("F.85P")), os::FileError);
  // The refused `Create` has not put a regular file in place of the pipe.
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "F.85P"));
}

}  // namespace
}  // namespace calcport::files
