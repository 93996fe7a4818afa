#include "platform/files/byte_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/os/errors.h"

namespace calcport::files {
namespace {

struct ByteFileTest : ::testing::Test {
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "calcport-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string File(const char* name) const { return (dir / name).string(); }
  std::vector<uint8_t> Contents(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // 200000 bytes: more than one buffer's worth, so refills and flushes happen in between.
  static std::vector<uint8_t> Pattern() {
    std::vector<uint8_t> bytes(200000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return bytes;
  }
  void WritePattern(const std::string& path) {
    ByteFile file = ByteFile::Create(path);
    file.Write(Pattern());
    file.Close();
  }

  std::filesystem::path dir;
};

TEST_F(ByteFileTest, BytesAndSpansWrittenAreReadBackInOrder) {
  const auto pattern = Pattern();
  {
    ByteFile file = ByteFile::Create(File("a"));
    file.WriteByte(0x41);
    file.Write(pattern);
    file.WriteByte(0x42);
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
  EXPECT_EQ(Contents(File("r")), std::vector<uint8_t>{9});
}

TEST_F(ByteFileTest, SeekMovesWithinAndBeyondTheBuffer) {
  WritePattern(File("s"));
  const auto pattern = Pattern();
  ByteFile file = ByteFile::OpenForReading(File("s"));
  for (uint64_t offset : {uint64_t{5}, uint64_t{150000}, uint64_t{3}, uint64_t{65535},
                          uint64_t{65536}, uint64_t{199999}, uint64_t{0}}) {
    file.Seek(offset);
    EXPECT_EQ(file.Position(), offset);
    EXPECT_EQ(file.ReadByte(), pattern[offset]) << offset;
  }
  file.Seek(pattern.size());
  EXPECT_TRUE(file.AtEnd());
  file.Seek(uint64_t{1} << 32);
  EXPECT_TRUE(file.AtEnd());
  EXPECT_THROW(file.ReadByte(), os::FileError);
}

TEST_F(ByteFileTest, SeekWhileWritingOverwritesInPlace) {
  ByteFile file = ByteFile::Create(File("w"));
  file.Write(std::vector<uint8_t>{1, 2, 3, 4});
  file.Seek(1);
  file.WriteByte(9);
  file.Close();
  EXPECT_EQ(Contents(File("w")), (std::vector<uint8_t>{1, 9, 3, 4}));
}

TEST_F(ByteFileTest, DestructionKeepsWhatWasWritten) {
  {
    ByteFile file = ByteFile::Create(File("d"));
    file.Write(std::vector<uint8_t>{7, 8});
  }
  EXPECT_EQ(Contents(File("d")), (std::vector<uint8_t>{7, 8}));
}

TEST_F(ByteFileTest, CloseReportsAFullDiskAndDestructionDoesNot) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  {
    ByteFile file = ByteFile::Create("/dev/full");
    file.WriteByte(1);
    try {
      file.Close();
      FAIL() << "close reported success";
    } catch (const os::FileError& e) {
      EXPECT_EQ(e.Path(), "/dev/full");
      EXPECT_EQ(e.Reason(), "No space left on device");
    }
    EXPECT_FALSE(file.IsOpen());
  }
  {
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

TEST_F(ByteFileTest, MovedFileKeepsItsPosition) {
  WritePattern(File("v"));
  ByteFile first = ByteFile::OpenForReading(File("v"));
  first.Skip(100);
  ByteFile second = std::move(first);
  EXPECT_FALSE(first.IsOpen());
  EXPECT_EQ(second.Position(), 100u);
  EXPECT_EQ(second.ReadByte(), Pattern()[100]);
}

}  // namespace
}  // namespace calcport::files
