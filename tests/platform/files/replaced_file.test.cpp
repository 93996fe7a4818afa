#include "platform/files/replaced_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/os/errors.h"
#include "support/scratch_directory.h"

namespace calcport::files {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct ReplacedFileTest : ::testing::Test {
  testing::ScratchDirectory dir;
  std::string File(const char* name) const { return (dir.Path() / name).string(); }
  static Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Write(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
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
    fs::remove(File("outside"));
    EXPECT_EQ(Names(), c.names);
    fs::remove(File("g.part"));
  }
}

TEST_F(ReplacedFileTest, AFreshFileIsAtItsNameAtOnceAndKeepsWhatWasWrittenWhenNeverClosed) {
  const Bytes earlier(20, 0xEE), fresh = {4, 5, 6};
  Write(File("w"), earlier);
  fs::create_hard_link(File("w"), File("other"));
  {
    ByteFile file = CreateFresh(File("w"));
    EXPECT_EQ(Read(File("w")), Bytes{}) << "a new, empty file at the name";
    file.Write(fresh);
  }  // dropped unclosed, as an error unwinding past it does
  EXPECT_EQ(Read(File("w")), fresh);
  EXPECT_EQ(Read(File("other")), earlier);
  EXPECT_EQ(Names(), (std::vector<std::string>{"other", "w"}));
}

TEST_F(ReplacedFileTest, AFinalNameThatCannotTakeAFileFailsBeforeTheKeptFileIsMade) {
  fs::create_directory(File("d"));
  EXPECT_THROW(GrowingFile(File("d"), File("d.part")), os::FileError);
  EXPECT_THROW(GrowingFile(File("no/g"), File("g.part")), os::FileError);
  EXPECT_EQ(Names(), std::vector<std::string>{"d"});
}

}  // namespace
}  // namespace calcport::files
