/*
 * Checks the two-way mapping between variable names, which may hold any byte, and file names.
 * FileNameForVariable escapes a name and VariableForFileName undoes it, returning an empty
 * optional for a string that no name produces. Overlong names have no way back, and a repeat from
 * RepeatedFileName often maps to a different name than the first. The last test creates real files
 * from hostile names.
 */
#include "formats/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "file_fixture.h"
#include "platform/files/byte_file.h"

namespace calcport::formats {
namespace {

using namespace calcport::testing_files;

// The percent sign is itself escaped, "100%" giving "100%25", so a % without hex digits is free to
// mark the three special names: empty, "." and "..".
TEST(FileNameForVariable, OnlyUnsafeBytesAndNamesAreEscaped) {
  struct Case { std::string name; std::string file; };
  const Case cases[] = {
      {"PROG", "PROG"},
      {"abc", "abc"},
      {"a b~!\\:*?\"<>|", "a b~!\\:*?\"<>|"},
      {"...", "..."},
      {".hidden", ".hidden"},
      {"a/b", "a%2Fb"},
      {"/", "%2F"},
      {"100%", "100%25"},
      {"%25", "%2525"},
      {"", "%"},
      {".", "%."},
      {"..", "%.."},
      {std::string(1, '\0'), "%00"},
      {"x\ty\n", "x%09y%0A"},
      {"\x7F", "%7F"},
      {"\xE0x\xFF", "%E0x%FF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameForVariable(c.name), c.file) << ToHex(Text(c.name));
    EXPECT_EQ(VariableForFileName(c.file), c.name) << c.file;
  }
}

TEST(FileNameForVariable, MappingIsReversibleAndOneToOne) {
  std::mt19937 random(85);
  std::set<std::string> files;
  // A set, because a name drawn twice would give its file name twice and look like a collision
  // below.
  std::set<std::string> names;
  for (int b = 0; b < 256; ++b) names.insert(std::string(1, static_cast<char>(b)));
  for (int i = 0; i < 3000; ++i) {
    std::string name(random() % 12, ' ');
    // About a quarter of the bytes are percent signs, so that names resembling escapes turn up
    // often.
    for (char& c : name) c = static_cast<char>(random() % 4 == 0 ? '%' : random() % 256);
    names.insert(name);
  }
  names.insert({"", ".", ".."});
  for (const std::string& name : names) {
    const std::string file = FileNameForVariable(name);
    EXPECT_TRUE(files.insert(file).second) << file;
    EXPECT_EQ(VariableForFileName(file), name) << file;
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_NE(file, ".");
    EXPECT_NE(file, "..");
  }
}

TEST(FileNameForVariable, StringsThatNoNameProducesAreNotReversed) {
  // "%41" is refused because A is written plainly, and "a%2f" because escapes use upper-case
  // digits; accepting either would give one name two files.
  for (const char* file : {"%2", "%zz", "%41", "a%2f", "%.x", "%...", "a\x01", "a/b", "%2E"})
    EXPECT_EQ(VariableForFileName(file), std::nullopt) << file;
}

TEST(FileNameForVariable, OverlongResultsAreShortenedButStayDistinct) {
  // The first two differ only in their last byte, so merely cutting the escaped text would merge
  // them.
  const std::string a(255, '\x80'), b = std::string(254, '\x80') + "\x81", c(255, 'x');
  std::set<std::string> files;
  for (const std::string& name : {a, b, c}) {
    const std::string file = FileNameForVariable(name);
    EXPECT_LE(file.size(), kMaxVariableFileName);
    EXPECT_EQ(VariableForFileName(file), std::nullopt);
    files.insert(file);
  }
  EXPECT_EQ(files.size(), 3u);
  EXPECT_EQ(FileNameForVariable(std::string(251, 'y')), std::string(251, 'y'));
}

TEST(FileNameForVariable, ARepeatOfTheEscapedNamesKeepsItsEscapeAndMapsBack) {
  struct Case {
    std::string file;  // the first variable's file name
    int copy;
    std::string repeat;
    std::optional<std::string> back;
  };
  // For copy 2 the suffix leaves 249 bytes, which would end in a lone %, so the whole escape goes
  // and 248 remain.
  const std::string cut = std::string(248, 'n') + "%2F";  // 251 bytes, the longest there is
  const Case cases[] = {
      {"%", 2, "%~2", ""},
      {"%.", 3, "%.~3", "."},
      {"%..", 12, "%..~12", ".."},
      // Any other repeat is the file name of another name, which it maps back to.
      {"a", 2, "a~2", "a~2"},
      {"%25", 2, "%25~2", "%~2"},
      // Too long for the suffix: cut before the escape, not inside it.
      {cut, 2, std::string(248, 'n') + "~2", std::string(248, 'n') + "~2"},
      {std::string(251, 'y'), 10, std::string(248, 'y') + "~10", std::string(248, 'y') + "~10"},
  };
  for (const Case& c : cases) {
    const std::string repeat = RepeatedFileName(c.file, c.copy, 4);
    EXPECT_EQ(repeat, c.repeat) << c.file;
    EXPECT_EQ(VariableForFileName(repeat), c.back) << repeat;
  }
  // Suffixes that no repeat has.
  for (const char* file : {"%~1", "%~02", "%~", "%.~x", "%~2~2"})
    EXPECT_EQ(VariableForFileName(file), std::nullopt) << file;
}

TEST(FileNameForVariable, HostileNamesCreateFilesInTheDirectory) {
  TempDir dir;
  const std::string names[] = {"", ".", "..", "../../etc", "/", "a/b", std::string(1, '\0'),
                               "\x1B[2J", std::string(255, '\xFF'), std::string(255, 'z')};
  for (const std::string& name : names) {
    const std::string path = dir.File(FileNameForVariable(name) + ".85P");
    files::ByteFile file = files::ByteFile::Create(path);
    file.WriteByte(1);
    file.Close();
  }
  size_t count = 0;
  // The iterator does not descend, so a name that climbed out or made a folder fails the count or
  // the file check.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    EXPECT_TRUE(entry.is_regular_file()) << entry.path();
    ++count;
  }
  EXPECT_EQ(count, std::size(names));
}

}  // namespace
}  // namespace calcport::formats
