/*
 * Tests the directory functions on real files: pure matching, time packing and path splitting run
 * through case tables, while the rest build small trees and look at what is left on disk. The
 * DirectoryTree tests use relative names, which land in the scratch folder because that is the
 * current directory while they run. The helpers at the top plant files of a given size and turn a
 * search into a list. The tree tests then put links, mounts and immutable directories in the way
 * of a delete and check both the report and the survivors. Where a mount or root is needed and not
 * to be had, a test skips the steps that depend on it.
 */
#include "platform/files/directory.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <regex>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/errors.h"
#include "support/scratch_directory.h"
#include "support/test_mount.h"
#include "support/utc.h"

namespace calcport::files {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is written and closed by the end of the statement and its
// size can be checked at once. An existing file is emptied first. The parent directory has to
// exist, as a stream creates none.
void MakeFile(const fs::path& path, size_t size = 0) {
  std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

using testing::Utc;
using testing::UtcZone;

// Drives one search to its end: FindFirst opens it, FindNext goes on, and an empty result from
// either stops the loop. No directory is passed, so the current one is searched. The records are
// copied out and outlive the search object.
std::vector<SearchRecord> SearchAll(std::string_view pattern, uint8_t mask) {
  std::vector<SearchRecord> found;
  DirectorySearch search;
  for (auto r = search.FindFirst(pattern, mask); r; r = search.FindNext()) found.push_back(*r);
  return found;
}

// Keeps the order of the records, so comparing the result with a list checks the order of the
// search as well.
std::vector<std::string> NamesOf(const std::vector<SearchRecord>& records) {
  std::vector<std::string> names;
  for (const SearchRecord& r : records) names.push_back(r.name);
  return names;
}

TEST(Wildcard, MatchesPartByPartWithoutRegardToCase) {
  struct Case { const char* pattern; const char* name; bool matches; };
  // The extension starts at the last dot, so *.TXT takes a.b.txt but not a.txt.bak. A question
  // mark may stand for nothing at the end of a part: *.85? takes x.85, yet x.8 fails because the
  // literal 5 is missing. *.* takes names without a dot too, while *.85G refuses 85g, which has no
  // extension.
  const Case cases[] = {
      {"*.85G", "prog.85g", true},   {"*.85G", "PROG.85G", true},  {"*.85G", "prog.85gx", false},
      {"*.85G", "prog.85", false},   {"*.85G", "85g", false},      {"*.TXT", "a.b.txt", true},
      {"*.TXT", "a.txt.bak", false}, {"*.TXT", ".txt", true},      {"*.*", "noextension", true},
      {"*.*", ".profile", true},     {"*.*", ".", true},           {"*.*", "..", true},
      {"*.*", "a.b.c", true},        {"?.TXT", "a.txt", true},     {"?.TXT", "ab.txt", false},
      {"??.TXT", "a.txt", true},     {"*.85?", "x.85", true},      {"*.85?", "x.8", false},
      {"A*", "abc", true},           {"A*", "bac", false},         {"*.92_", "x.92_", true},
      {"*.92@", "x.92@", true},      {"*.92@", "x.92a", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

TEST(Wildcard, SpecialEntriesNeedTheirBitInTheMask) {
  struct Case { uint8_t attributes; uint8_t mask; bool matches; };
  // Hidden, system and directory entries match only when each such bit they carry is in the mask:
  // hidden plus directory fails against a mask of directory alone. Read-only is no bar, and a
  // plain file passes even a mask of 0.
  const Case cases[] = {
      {0, 0, true},
      {kReadOnly, 0, true},
      {kHidden, 0, false},
      {kHidden, kHidden, true},
      {kSystem, 0x26, true},
      {kDirectoryAttribute, 0x26, false},
      {kDirectoryAttribute, kAnyFile, true},
      {kHidden | kDirectoryAttribute, kDirectoryAttribute, false},
      {kHidden | kSystem, kHidden, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AttributesMatch(c.attributes, c.mask), c.matches)
        << int(c.attributes) << " with mask " << int(c.mask);
}

// A new fixture is built for each test, so no test sees files of another. Things that must lie
// outside the tree under test go into scratch.Root(), the folder above the current directory.
struct DirectoryTree : ::testing::Test {
  testing::ScratchDirectory scratch;
};

TEST_F(DirectoryTree, SearchGivesNamesInByteOrderWithTheirAttributesAndSizes) {
  MakeFile("b.txt", 5);
  MakeFile("B.TXT", 7);
  MakeFile("a.Txt", 1);
  MakeFile(".hidden.txt");
  MakeFile("locked.txt", 3);
  chmod("locked.txt", 0444);
  fs::create_directory("sub.txt");
  // A pipe is neither a regular file nor a directory, and is expected to be found as a system
  // entry.
  mkfifo("pipe.txt", 0644);
  fs::create_symlink("nowhere", "dangling.txt");
  MakeFile("other.85p");

  const std::vector<SearchRecord> all = SearchAll("*.TXT", kAnyFile);
  // Byte order puts the dot (0x2E) before capitals (B is 0x42) and capitals before small letters
  // (a is 0x61). A sort that ignored case would put a.Txt before B.TXT.
  EXPECT_EQ(NamesOf(all), (std::vector<std::string>{".hidden.txt", "B.TXT", "a.Txt", "b.txt",
                                                    "dangling.txt", "locked.txt", "pipe.txt",
                                                    "sub.txt"}));
  // Returns a copy, and a blank record when the name is absent. The failure is recorded with
  // ADD_FAILURE because the fatal kind returns void and cannot be used in a lambda that returns a
  // value.
  const auto find = [&](const std::string& name) {
    for (const SearchRecord& r : all)
      if (r.name == name) return r;
    ADD_FAILURE() << name;
    return SearchRecord{};
  };
  EXPECT_EQ(find(".hidden.txt").attributes, kHidden);
  EXPECT_EQ(find("B.TXT").attributes, 0);
  EXPECT_EQ(find("B.TXT").size, 7);
  EXPECT_EQ(find("locked.txt").attributes, kReadOnly);
  EXPECT_EQ(find("sub.txt").attributes, kDirectoryAttribute);
  EXPECT_EQ(find("sub.txt").size, 0);
  EXPECT_EQ(find("pipe.txt").attributes, kSystem);
  // Only the system bit is tested, so the test leaves open which other bits a link without a
  // target carries.
  EXPECT_EQ(find("dangling.txt").attributes & kSystem, kSystem);

  // The file mask of the browser: normal, hidden and system files, no directories.
  EXPECT_EQ(NamesOf(SearchAll("*.TXT", 0x26)),
            (std::vector<std::string>{".hidden.txt", "B.TXT", "a.Txt", "b.txt", "dangling.txt",
                                      "locked.txt", "pipe.txt"}));
  // With mask 0 the hidden file, the directory, the pipe and the dangling link drop out, but
  // locked.txt stays because read-only does not filter.
  EXPECT_EQ(NamesOf(SearchAll("*.TXT", 0)),
            (std::vector<std::string>{"B.TXT", "a.Txt", "b.txt", "locked.txt"}));
  EXPECT_EQ(NamesOf(SearchAll("*.92P", kAnyFile)), std::vector<std::string>{});

  const std::vector<std::string> everything = NamesOf(SearchAll("*.*", kAnyFile));
  EXPECT_EQ(everything.front(), ".");
  EXPECT_EQ(everything[1], "..");
  // Nine entries were made above, and the search adds "." and "..", which gives 11.
  EXPECT_EQ(everything.size(), 11u);
}

TEST_F(DirectoryTree, SearchOfAnUnreadableDirectoryThrows) {
  DirectorySearch search;
  // A directory that cannot be read is an error, unlike a pattern that matches nothing, which
  // gives an empty list.
  EXPECT_THROW(search.FindFirst("*.*", kAnyFile, "no-such-directory"), os::FileError);
}

TEST_F(DirectoryTree, PackedTimeComesFromTheModificationTimeInLocalTime) {
  // PackTime works in local time, so the expected fields equal the UTC ones only while the local
  // zone is UTC. This object therefore has to live through the whole test.
  UtcZone utc;
  struct Case { time_t moment; DateTime expected; };
  // Seconds are stored halved: 8 and 9 both become 4, and 59 becomes 29, which unpacks to 58. The
  // year is an offset from 1980 in seven bits, 15 for 1995, so the last year is 1980 + 127 = 2107.
  // Moments outside that range go to its nearest end instead of wrapping round.
  const Case cases[] = {
      {Utc(1995, 12, 3, 9, 5, 8), {1995, 12, 3, 9, 5, 8}},
      {Utc(1995, 12, 3, 9, 5, 9), {1995, 12, 3, 9, 5, 8}},  // two-second resolution
      {Utc(2024, 2, 29, 23, 59, 59), {2024, 2, 29, 23, 59, 58}},
      {Utc(1970, 1, 1, 0, 0, 0), {1980, 1, 1, 0, 0, 0}},
      {Utc(1979, 12, 31, 23, 59, 59), {1980, 1, 1, 0, 0, 0}},
      {Utc(2107, 12, 31, 23, 59, 58), {2107, 12, 31, 23, 59, 58}},
      {Utc(2200, 6, 1, 12, 0, 0), {2107, 12, 31, 23, 59, 58}},
  };
  for (const Case& c : cases) {
    const DateTime t = UnpackTime(PackTime(c.moment));
    EXPECT_EQ(t, c.expected) << t.year << "-" << int(t.month) << "-" << int(t.day) << " "
                             << int(t.hour) << ":" << int(t.minute) << ":" << int(t.second);
  }
  // The packed layout itself: date in the high word, time in the low word.
  EXPECT_EQ(PackTime(Utc(1995, 12, 3, 9, 5, 8)),
            (15u << 25) | (12u << 21) | (3u << 16) | (9u << 11) | (5u << 5) | 4u);

  MakeFile("stamped.txt");
  // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
  // modification time, the one the search has to report.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {Utc(1995, 12, 3, 9, 5, 8), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "stamped.txt", times, 0), 0);
  // at(0) throws when the search finds nothing, so an empty result fails the test instead of being
  // read past its end.
  EXPECT_EQ(UnpackTime(SearchAll("stamped.txt", 0).at(0).time), (DateTime{1995, 12, 3, 9, 5, 8}));
}

TEST(PathSplit, GivesDirectoryBaseAndExtensionFromTheLastDot) {
  struct Case { const char* path; const char* directory; const char* base; const char* extension; };
  // The directory keeps its slash, so the three parts joined give the path again. A dot in the
  // directory does not count, as dir.d/noext shows. The name .profile is all extension, but ".."
  // is all base, although the last-dot rule alone would cut it in two.
  const Case cases[] = {
      {"PROG.85P", "", "PROG", ".85P"},
      {"/home/u/a.b.txt", "/home/u/", "a.b", ".txt"},
      {"dir.d/noext", "dir.d/", "noext", ""},
      {"/", "/", "", ""},
      {"..", "", "..", ""},
      {"x/.profile", "x/", "", ".profile"},
  };
  for (const Case& c : cases) {
    const PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.base, c.base) << c.path;
    EXPECT_EQ(parts.extension, c.extension) << c.path;
  }
}

TEST_F(DirectoryTree, CurrentDirectoryIsAbsoluteAndAFailedChangeKeepsIt) {
  const std::string start = CurrentDirectory();
  // The expected path is made canonical because the scratch path may itself run through a symbolic
  // link, while the current directory is reported with links resolved.
  EXPECT_EQ(start, fs::canonical(scratch.Path()).string());
  fs::create_directory("inner");
  ChangeDirectory("inner");
  EXPECT_EQ(CurrentDirectory(), start + "/inner");
  // The two calls differ only in how failure is told: this one returns false, ChangeDirectory
  // throws. Neither may move the process.
  EXPECT_FALSE(TryChangeDirectory("missing"));
  try {
    ChangeDirectory("missing");
    FAIL() << "no exception";
  } catch (const os::FileError& error) {
    // The error carries the path as the caller gave it, not made absolute.
    EXPECT_EQ(error.Path(), "missing");
    EXPECT_EQ(error.Reason(), std::strerror(ENOENT));
  }
  EXPECT_EQ(CurrentDirectory(), start + "/inner");
}

TEST_F(DirectoryTree, ClearingReadOnlyGivesTheOwnerWritePermission) {
  MakeFile("f.txt");
  chmod("f.txt", 0444);
  EXPECT_EQ(FileAttributes("f.txt"), kReadOnly);
  // Clearing the attribute has to add write permission for the owner to mode 0444, or the next
  // query would still say read-only.
  SetFileAttributes("f.txt", 0);
  EXPECT_EQ(FileAttributes("f.txt"), 0);
  EXPECT_TRUE(fs::exists("f.txt"));
  SetFileAttributes("f.txt", kReadOnly);
  // Setting the attribute takes write permission from group and others as well as the owner,
  // leaving exactly 0444.
  EXPECT_EQ(fs::status("f.txt").permissions() & fs::perms::all, fs::perms::owner_read |
            fs::perms::group_read | fs::perms::others_read);
  // Through a link nothing changes: the target keeps its permissions.
  fs::create_directory("elsewhere");
  MakeFile("elsewhere/target.txt");
  chmod("elsewhere/target.txt", 0444);
  fs::create_symlink(fs::absolute("elsewhere/target.txt"), "link.txt");
  SetFileAttributes("link.txt", 0);
  EXPECT_EQ(FileAttributes("elsewhere/target.txt"), kReadOnly);
  EXPECT_THROW(SetFileAttributes("missing", 0), os::FileError);
  EXPECT_THROW(DeleteFile("missing"), os::FileError);
}

TEST_F(DirectoryTree, DeletingATreeRemovesLinksButNeverWhatTheyPointTo) {
  fs::create_directories("outside/kept/deeper");
  MakeFile("outside/kept/deeper/precious.txt", 10);
  MakeFile("outside/alone.txt", 3);

  fs::create_directories("victim/a/b");
  MakeFile("victim/top.txt", 1);
  MakeFile("victim/a/b/leaf.85p", 2);
  MakeFile("victim/a/.hidden");
  chmod("victim/a/b/leaf.85p", 0444);
  // A relative link target is resolved from the link's own directory, not from the current one, so
  // the paths to the outside files are made absolute first.
  fs::create_symlink(fs::absolute("outside/kept"), "victim/link-to-dir");
  fs::create_symlink(fs::absolute("outside/alone.txt"), "victim/a/link-to-file");
  fs::create_symlink("../../outside", "victim/a/b/relative-link");
  mkfifo("victim/a/pipe", 0644);
  chmod("victim/a/b", 0500);  // a directory its owner may not write to goes as well

  DeleteTree("victim");
  // symlink_status does not follow links, so even a dangling link left at the name would count as
  // existing. Plain exists would miss it.
  EXPECT_FALSE(fs::exists(fs::symlink_status("victim")));
  EXPECT_EQ(fs::file_size("outside/kept/deeper/precious.txt"), 10u);
  EXPECT_EQ(fs::file_size("outside/alone.txt"), 3u);

  // A link named directly is removed itself, with a trailing slash too.
  fs::create_symlink(fs::absolute("outside"), "link");
  // With the slash left on, the system would resolve the link and reach the directory behind it.
  // The slash has to go before the path is looked at.
  DeleteTree("link/");
  EXPECT_FALSE(fs::exists(fs::symlink_status("link")));
  EXPECT_TRUE(fs::exists("outside/kept/deeper/precious.txt"));

  EXPECT_THROW(DeleteTree("missing"), os::FileError);
}

// Counts one level only. The iterator leaves out "." and "..", the empty braces stand for its end,
// and a directory that cannot be opened throws.
size_t EntriesIn(const fs::path& directory) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(directory), {}));
}

TEST_F(DirectoryTree, ATreeIsCountedAsItsDeletionWouldMeetIt) {
  fs::create_directories("outside/many");
  for (int i = 0; i < 5; ++i) MakeFile(fs::path("outside/many") / std::to_string(i));
  fs::create_directories("tree/a/b");
  MakeFile("tree/top.txt");
  MakeFile("tree/a/b/leaf.85p");
  mkfifo("tree/a/pipe", 0644);
  fs::create_symlink(fs::absolute("outside/many"), "tree/a/link");
  fs::create_directory("empty");

  struct Case { const char* path; uint64_t entries; };
  // tree: top.txt, a, a/b, a/b/leaf.85p, a/pipe and a/link (not what it points to).
  for (const Case& c : {Case{"tree", 6}, Case{"tree/a/", 4}, Case{"empty", 0},
                        Case{"tree/a/link", 0}}) {
    // The tree's own root is not part of its count: tree/a/ gives 4 for b, b/leaf.85p, pipe and
    // link. A link given as the root counts 0 and is not followed into the five files behind it.
    const TreeCount count = CountTree(c.path);
    EXPECT_EQ(count.entries, c.entries) << c.path;
    EXPECT_TRUE(count.complete) << c.path;
  }
  EXPECT_THROW(CountTree("missing"), os::FileError);

  // What is mounted in the tree stays when it is deleted, and is not counted.
  const testing::TestMount mount =
      testing::TestMount::Bind(fs::absolute("outside/many"), "tree/a/b");
  if (!mount.Mounted()) GTEST_SKIP() << "mounting is not allowed here: " << mount.Why();
  // Of the six entries, a/b is now a mount point and the leaf beneath it is hidden, so top.txt, a,
  // a/pipe and a/link remain.
  EXPECT_EQ(CountTree("tree").entries, 4u);
}

TEST_F(DirectoryTree, DeletingATreeLeavesWhatIsMountedInItAndSaysSo) {
  struct Case { const char* what; bool bind; };
  // Both kinds are needed: a tmpfs has a device number of its own, but a bind mount from the same
  // file system shares the tree's, so comparing device numbers alone would let a delete walk into
  // it.
  for (const Case& c : {Case{"a bind mount of a folder", true}, Case{"a tmpfs", false}}) {
    SCOPED_TRACE(c.what);
    const fs::path outside = scratch.Root() / "outside";
    fs::create_directories(outside);
    fs::create_directories("SUB/deep/mnt");
    MakeFile("SUB/top.txt", 1);
    MakeFile("SUB/deep/inner.txt", 1);
    const testing::TestMount mount = c.bind ? testing::TestMount::Bind(outside, "SUB/deep/mnt")
                                            : testing::TestMount::Tmpfs("SUB/deep/mnt");
    if (!mount.Mounted()) GTEST_SKIP() << "mounting is not allowed here: " << mount.Why();
    // These are made after the mount, so they land in the mounted file system and not in the
    // directory it covers.
    for (int i = 0; i < 8; ++i) MakeFile(fs::path("SUB/deep/mnt") / std::to_string(i), 1);
    fs::create_directory("SUB/deep/mnt/dir");
    // A file can have a file mounted on it too.
    MakeFile(scratch.Root() / "outside-file", 4);
    MakeFile("SUB/planted", 1);
    const testing::TestMount fileMount =
        testing::TestMount::Bind(scratch.Root() / "outside-file", "SUB/planted");
    // The first mount has worked by now, so a failure here is not put down to missing rights and
    // does not skip the test.
    ASSERT_TRUE(fileMount.Mounted()) << fileMount.Why();

    try {
      DeleteTree("SUB");
      FAIL() << "no report";
    } catch (const os::FileError& error) {
      EXPECT_EQ(error.Path(), "SUB");
      // The two mount points are counted and named by their paths within the tree. SUB and deep
      // have to stay because they hold them, but they are not reported as entries of their own.
      EXPECT_EQ(error.Reason(),
                "2 entries left: deep/mnt is a mount point; planted is a mount point");
    }
    // Eight files and one directory were put on the mount. Losing any would mean that the delete
    // had crossed into it.
    EXPECT_EQ(EntriesIn("SUB/deep/mnt"), 9u);
    EXPECT_EQ(fs::file_size(scratch.Root() / "outside-file"), 4u);
    EXPECT_FALSE(fs::exists("SUB/top.txt"));
    EXPECT_FALSE(fs::exists("SUB/deep/inner.txt"));

    // The mount point chosen itself is refused before anything goes.
    EXPECT_THROW(DeleteTree("SUB/deep/mnt"), os::FileError);
    EXPECT_EQ(EntriesIn("SUB/deep/mnt"), 9u);
  }
}

TEST_F(DirectoryTree, DeletingTheCurrentDirectoryOrWhatHoldsItIsRefused) {
  MakeFile("kept.txt", 1);
  MakeFile(scratch.Root() / "beside.txt", 1);
  const std::string here = CurrentDirectory();
  // Asked of the decision alone, which removes nothing: were its guard broken, a delete of
  // "/" would reach far beyond the scratch folder.
  for (const std::string& path : {std::string("."), std::string("./"), std::string(".."), here,
                                  here + "/..", std::string("../work"), std::string("/")}) {
    // The decision has to recognise a directory by what it is and not by its spelling: ../work and
    // the absolute path both lead to the current directory, while "..", the path ending in /.. and
    // "/" hold it. The refusal names the path without a trailing slash, so "./" comes back as ".".
    const std::optional<os::FileError> refusal = TreeDeletionRefusal(path);
    ASSERT_TRUE(refusal.has_value()) << path << " would be deleted";
    EXPECT_EQ(refusal->Path(), path == "./" ? "." : path);
    EXPECT_TRUE(refusal->Reason().ends_with("it is not deleted")) << refusal->Reason();
  }
  // DeleteTree keeps to that decision (tried where the tree is the scratch folder's own).
  for (const std::string& path : {std::string("."), std::string("..")}) {
    try {
      DeleteTree(path);
      FAIL() << path << " was deleted";
    } catch (const os::FileError& error) {
      EXPECT_EQ(error.Path(), path);
      EXPECT_TRUE(error.Reason().ends_with("it is not deleted")) << error.Reason();
    }
  }
  EXPECT_TRUE(fs::exists("kept.txt"));
  EXPECT_TRUE(fs::exists(scratch.Root() / "beside.txt"));
  // A link to a directory above is no directory of the tree: only the link goes.
  fs::create_symlink("..", "up");
  // The decision must look at the link itself. Following it would lead to the parent directory,
  // and the delete would be refused.
  DeleteTree("up");
  EXPECT_FALSE(fs::exists(fs::symlink_status("up")));
  EXPECT_TRUE(fs::exists("kept.txt"));
}

// Makes a directory's entries impossible to remove for this process: immutable for root, who
// may otherwise remove anything, read-only for anyone else. Undone at the end.
class Undeletable {
 public:
  // Setting the flag can fail even for root, where the file system does not support it or the
  // right is withheld. Held() is then false and the caller has to skip.
  explicit Undeletable(const fs::path& directory) : directory_(directory) {
    if (geteuid() == 0) immutable_ = held_ = SetImmutable(true);
    else held_ = chmod(directory.c_str(), 0555) == 0;
  }
  // An immutable directory would also defeat the removal of the scratch folder, so the object has
  // to go out of scope before the fixture does.
  ~Undeletable() {
    if (immutable_) SetImmutable(false);
  }
  Undeletable(const Undeletable&) = delete;
  Undeletable& operator=(const Undeletable&) = delete;
  bool Held() const { return held_; }
  bool Immutable() const { return immutable_; }

 private:
  // Reads the flags, changes one bit and writes them back, so that other flags on the directory
  // survive. The descriptor is closed whether or not the calls succeed.
  bool SetImmutable(bool on) {
    const int fd = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
  }

  // The path is opened again to lift the flag, so while the object lives the directory must not be
  // renamed, nor the current directory changed if the path is relative.
  fs::path directory_;
  bool held_ = false;
  bool immutable_ = false;
};

fs::perms Mode(const fs::path& path) { return fs::symlink_status(path).permissions(); }

TEST_F(DirectoryTree, AReportOfManyEntriesLeftNamesSomeAndCountsTheRest) {
  fs::create_directory("SUB");
  MakeFile(scratch.Root() / "outside-file", 4);
  // Holds the mounts until the end of the test, so they are still in place when the delete runs.
  std::vector<testing::TestMount> mounts;
  for (const char* name : {"p1", "p2", "p3", "p4", "p5"}) {
    MakeFile(fs::path("SUB") / name, 1);
    mounts.push_back(testing::TestMount::Bind(scratch.Root() / "outside-file", fs::path("SUB") / name));
    if (!mounts.back().Mounted()) GTEST_SKIP() << "mounting is not allowed here: " << mounts.back().Why();
  }
  try {
    DeleteTree("SUB");
    FAIL() << "no report";
  } catch (const os::FileError& error) {
    const std::string reason = error.Reason();
    // The order in which the entries are met is not fixed, so any of p1 to p5 may be named: three
    // by name and 2 more make 5.
    EXPECT_TRUE(std::regex_match(reason, std::regex("5 entries left: (p[1-5] is a mount point; ){3}2 more")))
        << reason;
  }
  EXPECT_EQ(fs::file_size(scratch.Root() / "outside-file"), 4u);
}

TEST_F(DirectoryTree, AFailedDeleteReportsWhatIsLeftAndKeepsItsModes) {
  fs::create_directory("locked");
  MakeFile("locked/f.txt", 1);
  chmod("locked/f.txt", 0444);
  {
    Undeletable locked("locked");
    if (!locked.Held()) GTEST_SKIP() << "no way to make a directory undeletable here";
    EXPECT_THROW(ClearAttributesAndDelete("locked/f.txt"), os::FileError);
    // The file has to lose its read-only mode before the delete is tried, and the directory then
    // refuses the delete. The old mode must be put back on that failure.
    EXPECT_EQ(Mode("locked/f.txt"), fs::perms(0444));
  }
  if (geteuid() != 0) GTEST_SKIP() << "a tree that its owner cannot delete needs root to build";

  fs::create_directories("SUB/ro");
  // The move has to wait until the inner scope has lifted the flag, since an immutable directory
  // cannot be renamed.
  fs::rename("locked", "SUB/ro/locked");
  MakeFile("SUB/other.txt", 1);
  chmod("SUB/ro", 0500);
  chmod("SUB", 0555);
  {
    Undeletable locked("SUB/ro/locked");
    ASSERT_TRUE(locked.Immutable());
    try {
      DeleteTree("SUB");
      FAIL() << "no report";
    } catch (const os::FileError& error) {
      EXPECT_EQ(error.Path(), "SUB");
      // Only the file that resisted is counted. Its parents stay because they are not empty, and
      // the reason is the system's text for the refusal by the immutable directory.
      EXPECT_EQ(error.Reason(), "1 entry left: ro/locked/f.txt: Operation not permitted");
    }
  }
  EXPECT_FALSE(fs::exists("SUB/other.txt"));
  // Write permission given to directories on the way down has to be taken back where they stay
  // behind, while the rest of the tree, such as other.txt, is gone.
  EXPECT_EQ(Mode("SUB"), fs::perms(0555));
  EXPECT_EQ(Mode("SUB/ro"), fs::perms(0500));
  EXPECT_EQ(Mode("SUB/ro/locked/f.txt"), fs::perms(0444));
}

}  // namespace
}  // namespace calcport::files
