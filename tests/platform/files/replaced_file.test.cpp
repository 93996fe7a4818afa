/*
 * Tests the ways of writing a file so that an earlier one at the same name is not lost halfway.
 * ReplacedFile takes the name only on Commit, GrowingFile writes under a second name until then,
 * and CreateFresh puts a new file at the name at once. With Earlier::kKept the earlier file moves
 * to the name that KeptName gives. SaveOver either replaces the file or writes it in place, and
 * its tests tell the two apart by the inode number. Hard links, symbolic links and full directory
 * listings show whether something was written through or left behind.
 */
#include "platform/files/replaced_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/os/errors.h"
#include "support/scratch_directory.h"
#include "support/syscall_filter.h"

namespace calcport::files {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct ReplacedFileTest : ::testing::Test {
  testing::ScratchDirectory dir;
  // Gives the full path, so these tests do not depend on the current directory.
  std::string File(const char* name) const { return (dir.Path() / name).string(); }
  // A file that cannot be opened reads as empty, so comparing with no bytes does not prove that it
  // exists. The tests use Names for that.
  static Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Writes through the name: an existing file is emptied and keeps its inode, and a link is
  // followed. That suits setting up, but it is just what the code under test has to avoid when it
  // replaces a file.
  static void Write(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Sorted because a directory is listed in no fixed order. Comparing the full list also catches a
  // temporary file left behind under any name.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ReplacedFileTest, TheNameHoldsTheEarlierFileUntilTheNewOneIsCommittedWhole) {
  const Bytes earlier(20, 0xEE), fresh = {1, 2, 3};
  for (bool commit : {false, true}) {
    Write(File("out"), earlier);
    {
      ReplacedFile file(File("out"));
      file.File().Write(fresh);
      // Without the flush the earlier bytes could still be there merely because the new ones were
      // waiting in a buffer.
      file.File().Flush();
      EXPECT_EQ(Read(File("out")), earlier) << "flushed but not whole";
      if (commit) file.Commit();
    }  // not committed: dropped
    EXPECT_EQ(Read(File("out")), commit ? fresh : earlier);
    EXPECT_EQ(Names(), std::vector<std::string>{"out"}) << "no temporary is left";
  }
}

TEST_F(ReplacedFileTest, AGrowingFileIsOnDiskUnderItsKeptNameAndTakesItsOwnWhenWhole) {
  struct Case {
    const char* what;
    Bytes written;
    bool commit;
    std::vector<std::string> names;
  };
  // An unfinished file is kept under its .part name only if something was written to it. One cut
  // short before its first byte leaves no empty file behind.
  const Case cases[] = {
      {"committed", {7, 8}, true, {"g"}},
      {"cut short", {7, 8}, false, {"g", "g.part"}},
      {"cut short before a byte", {}, false, {"g"}},
  };
  const Bytes earlier(20, 0xEE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(File("g"), earlier);
    // Both names are replaced, never written through, whatever stands there.
    Write(File("outside"), earlier);
    // The .part name and outside are now one file. Opening that name for writing would empty
    // outside as well, so its 20 bytes survive only if the name is given a new file.
    fs::create_hard_link(File("outside"), File("g.part"));
    {
      GrowingFile file(File("g"), File("g.part"));
      file.File().Write(c.written);
      file.File().Flush();
      EXPECT_EQ(Read(File("g.part")), c.written);
      if (c.commit) file.Commit();
    }
    EXPECT_EQ(Read(File("g")), c.commit ? c.written : earlier);
    if (!c.commit && !c.written.empty()) {
      EXPECT_EQ(Read(File("g.part")), c.written);
    }
    EXPECT_EQ(Read(File("outside")), earlier);
    // Taken away before the listing, so that the expected names hold only what GrowingFile leaves.
    fs::remove(File("outside"));
    EXPECT_EQ(Names(), c.names);
    // Clears the name for the next case, where the hard link could not be made over it. Removing a
    // name that is not there is no error.
    fs::remove(File("g.part"));
  }
}

TEST_F(ReplacedFileTest, AFreshFileIsAtItsNameAtOnceAndKeepsWhatWasWrittenWhenNeverClosed) {
  const Bytes earlier(20, 0xEE), fresh = {4, 5, 6};
  Write(File("w"), earlier);
  // A second name for the old file. If CreateFresh emptied the file instead of replacing it, the
  // bytes under this name would be gone too.
  fs::create_hard_link(File("w"), File("other"));
  {
    ByteFile file = CreateFresh(File("w"));
    EXPECT_EQ(Read(File("w")), Bytes{}) << "a new, empty file at the name";
    // There is no flush or close after this, so the bytes reach the disk only if the file object
    // writes them out when it is destroyed.
    file.Write(fresh);
  }  // dropped unclosed, as an error unwinding past it does
  EXPECT_EQ(Read(File("w")), fresh);
  EXPECT_EQ(Read(File("other")), earlier);
  EXPECT_EQ(Names(), (std::vector<std::string>{"other", "w"}));
}

TEST_F(ReplacedFileTest, AFinalNameThatCannotTakeAFileFailsBeforeTheKeptFileIsMade) {
  fs::create_directory(File("d"));
  // The final name is tested in the constructor, before the .part file is made. Otherwise a long
  // recording could run to its end and fail only at Commit. Here a directory stands at the name;
  // in the next case its parent is missing, although the .part name itself would be usable.
  EXPECT_THROW(GrowingFile(File("d"), File("d.part")), os::FileError);
  EXPECT_THROW(GrowingFile(File("no/g"), File("g.part")), os::FileError);
  EXPECT_EQ(Names(), std::vector<std::string>{"d"});
}

// ---- Keeping the earlier file at a name ----

TEST(KeptName, IsTheWholeNameWithBakBehindItCutBeforeItsExtensionWhenTooLong) {
  // A file name may have 255 bytes, counted without its directory. 251 letters and .92_ already
  // fill that, so four letters go to make room for .bak: 247 + 4 + 4 = 255. The extension survives
  // the cut. A name of 255 letters without an extension is cut at its end to 251.
  const struct {
    std::string path, kept;
  } cases[] = {
      {"A.85N", "A.85N.bak"},  // A.85P gives A.85P.bak: kinds never share one
      {"d.x/A", "d.x/A.bak"},  // a dot in the directory is no extension
      {".profile", ".profile.bak"},
      {std::string(251, 'n') + ".92_", std::string(247, 'n') + ".92_.bak"},
      {"d/" + std::string(255, 'n'), "d/" + std::string(251, 'n') + ".bak"},
  };
  for (const auto& c : cases) EXPECT_EQ(KeptName(c.path), c.kept) << c.path;
}

// The earlier file goes to its kept name only as the new one takes the name, replacing what stood
// there without following a link; a file that was never committed keeps everything as it was.
TEST_F(ReplacedFileTest, AnEarlierFileIsKeptWhenTheNewOneTakesTheName) {
  const Bytes earlier(20, 0xEE), older(5, 0xDD), fresh = {1, 2, 3};
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "dropped");
    Write(File("A.85N"), earlier);
    Write(File("outside"), older);
    fs::create_symlink(File("outside"), File("A.85N.bak"));
    {
      ReplacedFile file(File("A.85N"), Earlier::kKept);
      file.File().Write(fresh);
      if (commit) {
        // Commit returns the path where the earlier file now is, so that a caller can tell the
        // user.
        EXPECT_EQ(file.Commit(), File("A.85N.bak"));
      }
    }
    EXPECT_EQ(Read(File("A.85N")), commit ? fresh : earlier);
    EXPECT_EQ(fs::is_symlink(File("A.85N.bak")), !commit);
    // In the dropped case the link still stands at the kept name, so reading goes through it and
    // gives the text of outside.
    EXPECT_EQ(Read(File("A.85N.bak")), commit ? earlier : older);
    EXPECT_EQ(Read(File("outside")), older);
    // The next pass makes the link again, which would throw if the name were still taken.
    fs::remove(File("A.85N.bak"));
  }
  // Nothing at the name: nothing is kept.
  ReplacedFile first(File("new"), Earlier::kKept);
  // An empty result says that there was nothing to keep. The commit itself goes through, with an
  // empty file at the new name.
  EXPECT_EQ(first.Commit(), "");
  // A symbolic link at the name is kept as the link, pointing where it did.
  fs::create_symlink("outside", File("link"));
  ReplacedFile overLink(File("link"), Earlier::kKept);
  overLink.File().Write(fresh);
  EXPECT_EQ(overLink.Commit(), File("link.bak"));
  EXPECT_EQ(fs::read_symlink(File("link.bak")), "outside");
  EXPECT_EQ(Read(File("link")), fresh);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.85N", "link", "link.bak", "new", "outside"}));
}

TEST_F(ReplacedFileTest, AnEarlierFileThatCannotBeKeptStopsTheNewOneAndStaysAsItWas) {
  const Bytes earlier(20, 0xEE);
  Write(File("A.85N"), earlier);
  // A rename cannot put a file in the place of a directory, so the earlier file has nowhere to go.
  // Commit must then give up before the new file takes the name.
  fs::create_directories(File("A.85N.bak/inside"));  // a directory is never replaced
  ReplacedFile file(File("A.85N"), Earlier::kKept);
  file.File().Write(Bytes{1, 2, 3});
  try {
    file.Commit();
    ADD_FAILURE() << "committed";
  } catch (const os::FileError& error) {
    // The error names the kept name, which is where the obstacle is, and the reason tells the user
    // that the original is untouched.
    EXPECT_EQ(error.Path(), File("A.85N.bak"));
    EXPECT_NE(error.Reason().find("A.85N was left as it was"), std::string::npos) << error.Reason();
  }
  EXPECT_EQ(Read(File("A.85N")), earlier);
  // The object is still alive here, so it is the failed Commit that has to remove the temporary
  // file, not the destructor.
  EXPECT_EQ(Names(), (std::vector<std::string>{"A.85N", "A.85N.bak"})) << "no temporary is left";
}

TEST_F(ReplacedFileTest, AGrowingFileKeepsTheEarlierFilesAtBothItsNames) {
  const Bytes earlierPart(7, 0xDD), earlier(20, 0xEE);
  Write(File("g.part"), earlierPart);
  Write(File("g"), earlier);
  {
    GrowingFile file(File("g"), File("g.part"), Earlier::kKept);
    // The .part name is taken as soon as the object is made, so what stood there is moved in the
    // constructor. The file at the final name stays until Commit, which reports its kept name
    // separately.
    EXPECT_EQ(file.EarlierPartKeptAs(), File("g.part.bak"));
    EXPECT_EQ(Read(File("g.part.bak")), earlierPart);
    file.File().Write(Bytes{1, 2});
    EXPECT_EQ(file.Commit(), File("g.bak"));
  }
  EXPECT_EQ(Read(File("g")), (Bytes{1, 2}));
  EXPECT_EQ(Read(File("g.bak")), earlier);
  // The plain g.part is absent because Commit renamed it to g.
  EXPECT_EQ(Names(), (std::vector<std::string>{"g", "g.bak", "g.part.bak"}));
}

// ---- Saving over a file, as the editor does ----

struct SaveOverTest : ReplacedFileTest {
  // Wraps the text as bytes without copying it. A backup is asked for unless the test passes
  // options of its own.
  static void Save(const std::string& path, std::string_view text, SaveOptions options = {.backup = true}) {
    SaveOver(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, options);
  }
  static std::string Text(const std::string& path) {
    const Bytes bytes = Read(path);
    return {bytes.begin(), bytes.end()};
  }
  static void Put(const std::string& path, std::string_view text) { Write(path, Bytes(text.begin(), text.end())); }
  // Uses lstat, so a link at the path is described itself and not its target. A failure is
  // recorded and a zeroed struct returned, and the test goes on.
  static struct stat Stat(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
  }
};

TEST_F(SaveOverTest, TheSavedFileKeepsItsOwnerGroupAndMode) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "giving a file to another owner needs root";
  }
  const std::string notes = File("NOTES.TXT");
  Put(notes, "old");
  ASSERT_EQ(::chown(notes.c_str(), 4321, 8765), 0);
  // The set-group bit is included so that a save which carries over only the nine permission bits
  // is caught.
  ASSERT_EQ(::chmod(notes.c_str(), 02640), 0);
  const ino_t before = Stat(notes).st_ino;
  Save(notes, "new");
  const struct stat st = Stat(notes);
  EXPECT_EQ(Text(notes), "new");
  EXPECT_NE(st.st_ino, before);  // replaced in one step, not written in place
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 8765u);
  EXPECT_EQ(st.st_mode & 07777, 02640u);
  // The backup takes the place of the extension, NOTES.BAK, unlike the kept names above, which put
  // .bak behind the whole name.
  EXPECT_EQ(Text(File("NOTES.BAK")), "old");
}

// Another user's file that we may write (a shared file, mode 0666 here) cannot be replaced by a
// file of ours without changing its owner: it is written in place. Run as a user of its own in
// a child process.
TEST_F(SaveOverTest, AnotherUsersWritableFileIsWrittenInPlaceAndKeepsItsOwner) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "acting as two users needs root";
  }
  const std::string shared = File("shared");
  fs::create_directory(shared);
  // The user that the child turns into must be able to pass through both scratch folders to reach
  // the file. The shared folder is open for writing as well, so that the backup can be made there.
  ASSERT_EQ(::chmod(dir.Root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  const std::string notes = shared + "/NOTES.TXT";
  Put(notes, "old text");
  ASSERT_EQ(::chown(notes.c_str(), 4321, 4321), 0);
  ASSERT_EQ(::chmod(notes.c_str(), 0666), 0);
  const ino_t before = Stat(notes).st_ino;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child changes its user, so the parent keeps root for the checks and the cleanup. It has to
  // end with _exit and let no exception out, or it would run the rest of the tests and remove the
  // scratch folder under the parent. Its exit code tells the stages apart: 1 when the user could
  // not be changed, 2 when the save threw, 0 when it worked.
  if (child == 0) {
    int code = 1;
    // The order matters: once the effective user is no longer root, the process may not change its
    // groups. Dropping the extra groups keeps a membership of root's from granting access.
    if (::setgroups(0, nullptr) == 0 && ::setegid(5555) == 0 && ::seteuid(5555) == 0) {
      try {
        Save(notes, "new");
        code = 0;
      } catch (...) {
        code = 2;
      }
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit code, so this has to hold before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const struct stat st = Stat(notes);
  EXPECT_EQ(Text(notes), "new");
  // The same inode shows that the file was written in place. A replacement would have belonged to
  // user 5555.
  EXPECT_EQ(st.st_ino, before);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4321u);
  EXPECT_EQ(Text(shared + "/NOTES.BAK"), "old text");
}

TEST_F(SaveOverTest, AFileWithSeveralNamesIsWrittenInPlaceAfterItsBackupIsCopied) {
  const std::string notes = File("NOTES.TXT"), other = File("OTHER.TXT");
  // The old text is longer than the new one, so an in-place write that failed to cut the file
  // would leave its tail behind "new".
  Put(notes, "the old and longer text");
  ASSERT_EQ(::link(notes.c_str(), other.c_str()), 0);
  const ino_t before = Stat(notes).st_ino;
  Save(notes, "new");
  EXPECT_EQ(Stat(notes).st_ino, before);
  EXPECT_EQ(Stat(notes).st_nlink, 2u);
  // Replacing NOTES.TXT would have left this name with the old text.
  EXPECT_EQ(Text(other), "new");
  EXPECT_EQ(Text(File("NOTES.BAK")), "the old and longer text");
  // The backup has to be a file of its own. Were it only another link to the same inode, the write
  // in place would overwrite it too.
  EXPECT_NE(Stat(File("NOTES.BAK")).st_ino, before);
  EXPECT_EQ(Names(), (std::vector<std::string>{"NOTES.BAK", "NOTES.TXT", "OTHER.TXT"}));
}

// A directory that refuses new names while its files stay writable: read-only for a user, and
// immutable for root (whom permissions do not stop). Undone when it goes.
class ClosedDirectory {
 public:
  // An immutable directory takes no new names and gives none up, but the files already in it can
  // still be written, which is the state the test needs. Closed() is true only if the last step
  // worked; otherwise the test skips.
  explicit ClosedDirectory(const std::string& path) : path_(path) {
    if (::geteuid() != 0) {
      closed_ = ::chmod(path.c_str(), 0555) == 0;
      return;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      closed_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (fd >= 0) ::close(fd);
  }
  // Undoes only what the constructor achieved, and picks the way by the effective user again, so
  // that user must not change in between. Without this the scratch folder could not be removed.
  ~ClosedDirectory() {
    if (!closed_) return;
    if (::geteuid() != 0) {
      ::chmod(path_.c_str(), 0755);
      return;
    }
    const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    if (fd >= 0) ::close(fd);
  }
  ClosedDirectory(const ClosedDirectory&) = delete;
  ClosedDirectory& operator=(const ClosedDirectory&) = delete;
  bool Closed() const { return closed_; }

 private:
  std::string path_;
  bool closed_ = false;
};

TEST_F(SaveOverTest, AWritableFileInADirectoryThatTakesNoNewFileIsWrittenInPlace) {
  const std::string sub = File("sub");
  fs::create_directory(sub);
  const std::string notes = sub + "/NOTES.TXT";
  Put(notes, "old text");
  const ClosedDirectory closed(sub);
  if (!closed.Closed()) GTEST_SKIP() << "this file system cannot close a directory";
  // A backup is asked for by default but cannot be made here. The save has to go through all the
  // same, since the text can still be written to the file itself.
  Save(notes, "new");
  EXPECT_EQ(Text(notes), "new");
  // No backup could be made; nothing else came into the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(sub), fs::directory_iterator()), 1);
  // A new file cannot be made there at all.
  EXPECT_THROW(Save(sub + "/NEW.TXT", "x"), SaveFailed);
}

TEST_F(SaveOverTest, ALinkAtTheNameIsReplacedOrFollowedAsAsked) {
  for (const AtLink link : {AtLink::kReplace, AtLink::kFollow}) {
    SCOPED_TRACE(link == AtLink::kReplace ? "replace" : "follow");
    // Clears away what the first pass left. Removing the link does not touch its target, and
    // neither call minds a missing name.
    fs::remove_all(File("real"));
    fs::remove(File("LINK.TXT"));
    fs::create_directory(File("real"));
    Put(File("real/TEXT.TXT"), "old");
    // The target is relative, so it is resolved from the folder of the link. A save that follows
    // the link has to do the same, whatever the current directory is.
    fs::create_symlink("real/TEXT.TXT", File("LINK.TXT"));
    Save(File("LINK.TXT"), "new", {.backup = true, .link = link});
    if (link == AtLink::kReplace) {
      // When the link is replaced, an ordinary file stands at its name, and the old target keeps
      // its text and gets no backup.
      EXPECT_FALSE(fs::is_symlink(File("LINK.TXT")));
      EXPECT_EQ(Text(File("LINK.TXT")), "new");
      EXPECT_EQ(Text(File("real/TEXT.TXT")), "old");
      EXPECT_FALSE(fs::exists(File("real/TEXT.BAK")));
    } else {
      EXPECT_TRUE(fs::is_symlink(File("LINK.TXT")));
      EXPECT_EQ(Text(File("real/TEXT.TXT")), "new");
      // When the link is followed, the backup lies beside the real file and is named after it, not
      // after the link.
      EXPECT_EQ(Text(File("real/TEXT.BAK")), "old");
    }
    EXPECT_FALSE(fs::exists(File("LINK.BAK")));
  }
}

// If the file system cannot be queried the answer is false, so the test runs instead of being
// skipped.
bool InMemoryOnly(const fs::path& path) {
  struct statfs st{};
  return ::statfs(path.c_str(), &st) == 0 && (st.f_type == TMPFS_MAGIC || st.f_type == RAMFS_MAGIC);
}

// A sync that fails means the text may not be on the disk: the save is a failure, and the old
// text stays at the name, with nothing else left behind (a file with several names fails at
// the sync of its backup copy, before anything is written in place).
TEST_F(SaveOverTest, ASaveWhoseSyncFailsIsReportedAndTheOldTextIsKept) {
  if (InMemoryOnly(dir.Path())) {
    GTEST_SKIP() << "nothing is synced on a file system in memory";
  }
  const std::string notes = File("NOTES.TXT"), other = File("OTHER.TXT");
  // The first pass takes the route by replacement. In the second the extra link gives the file two
  // names, which forces the write in place.
  for (const bool severalNames : {false, true}) {
    SCOPED_TRACE(severalNames ? "in place" : "replaced");
    Put(notes, "old");
    if (severalNames) {
      ASSERT_EQ(::link(notes.c_str(), other.c_str()), 0);
    }
    bool failed = false;
    // The outcome comes back through the captured flag because the exception is caught inside the
    // filtered call. A false result means that the filter was not in force, so the flag would
    // prove nothing.
    const bool filtered = testing::RunFiltered(testing::SyncsFail(), [&] {
      try {
        Save(notes, "new");
      } catch (const SaveFailed&) {
        failed = true;
      }
    });
    if (!filtered) GTEST_SKIP() << "no seccomp filter here";
    EXPECT_TRUE(failed);
    EXPECT_EQ(Text(notes), "old");
    // Neither a backup nor a temporary file may remain, as the listing shows.
    const std::vector<std::string> left =
        severalNames ? std::vector<std::string>{"NOTES.TXT", "OTHER.TXT"} : std::vector<std::string>{"NOTES.TXT"};
    EXPECT_EQ(Names(), left);
  }
}

// Every file a save makes is made new (O_EXCL), so that nothing planted at a temporary name is
// written through; the save still works where no unnamed file can be made.
TEST_F(SaveOverTest, EveryFileASaveMakesIsCreatedExclusively) {
  const std::string notes = File("NOTES.TXT"), other = File("OTHER.TXT"), fresh = File("NEW.TXT");
  Put(notes, "old");
  bool filtered = testing::RunFiltered(testing::OnlyExclusiveCreation(), [&] {
    // The name is free here, while the next save replaces an existing file and makes a backup. The
    // two take different routes to a new file, and both have to create it exclusively.
    Save(fresh, "fresh");
    Save(notes, "new");
  });
  if (!filtered) GTEST_SKIP() << "no seccomp filter here";
  EXPECT_EQ(Text(fresh), "fresh");
  EXPECT_EQ(Text(notes), "new");
  EXPECT_EQ(Text(File("NOTES.BAK")), "old");
  // A second name makes the next save write in place, which brings in the copied backup.
  ASSERT_EQ(::link(notes.c_str(), other.c_str()), 0);
  filtered = testing::RunFiltered(testing::OnlyExclusiveCreation(), [&] { Save(notes, "newer"); });
  EXPECT_EQ(Text(other), "newer");
  // The backup of the save before is replaced, although an exclusive creation fails on a name that
  // is taken. The copy therefore cannot simply be opened at that name.
  EXPECT_EQ(Text(File("NOTES.BAK")), "new");
  EXPECT_EQ(Names(), (std::vector<std::string>{"NEW.TXT", "NOTES.BAK", "NOTES.TXT", "OTHER.TXT"}));
}

TEST_F(SaveOverTest, WhatCannotBeSavedIsACreationFailureAndChangesNothing) {
  fs::create_directory(File("DIR.TXT"));
  Put(File("LOCKED.TXT"), "kept");
  ASSERT_EQ(::chmod(File("LOCKED.TXT").c_str(), 0444), 0);
  // In the first case there is no folder to make the file in; in the second a directory already
  // holds the name.
  for (const std::string& path : {File("missing/NOTES.TXT"), File("DIR.TXT")}) {
    SCOPED_TRACE(path);
    try {
      Save(path, "text");
      ADD_FAILURE() << "saved";
    } catch (const SaveFailed& error) {
      // Creating() marks a save that failed before any text was written, so a caller can report it
      // differently from a failed write.
      EXPECT_TRUE(error.Creating());
    }
  }
  // Root may write the file in spite of its mode. For other users a read-only file has to be
  // refused, even though its folder would let them put a new one in its place.
  if (::geteuid() != 0) {
    EXPECT_THROW(Save(File("LOCKED.TXT"), "text"), SaveFailed);
  }
  // The missing folder was not created, and no temporary or backup file remains from the failed
  // attempts.
  EXPECT_EQ(Names(), (std::vector<std::string>{"DIR.TXT", "LOCKED.TXT"}));
}

}  // namespace
}  // namespace calcport::files
