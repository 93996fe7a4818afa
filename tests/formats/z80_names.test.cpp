// Token names spelled as the calculators show them, and taken back from their spellings.
#include "formats/z80_names.h"

#include <gtest/gtest.h>

#include "file_fixture.h"
#include "formats/standard_files.h"

namespace calcport::formats {
namespace {

using namespace calcport::testing_files;
using packet::InfoOf;
using packet::Model;

TEST(Z80Names, TokensAreSpelledAndTakenBackByType) {
  struct Case {
    Model model;
    uint8_t type;
    std::string name;  // as a name field reads: no padding
    std::string spelled;
  };
  const Case cases[] = {
      {Model::kTi83, 0x01, "\x5D", "L1"},
      {Model::kTi83, 0x01, "\x5D\x05", "L6"},
      {Model::kTi83Plus, 0x0D, "\x5D\x02", "L3"},  // a complex list
      {Model::kTi82, 0x02, "\x5C", "[A]"},
      {Model::kTi83, 0x02, "\x5C\x09", "[J]"},
      {Model::kTi83, 0x03, "\x5E\x10", "Y1"},
      {Model::kTi83Plus, 0x03, "\x5E\x19", "Y0"},
      {Model::kTi83, 0x04, "\xAA", "Str1"},
      {Model::kTi83Plus, 0x04, "\xAA\x09", "Str0"},
      {Model::kTi83, 0x07, "\x60\x01", "Pic2"},
      {Model::kTi82, 0x08, "\x61\x08", "GDB9"},
      {Model::kTi83, 0x00, "\x5B", "theta"},
      {Model::kTi83, 0x00, "A", "A"},
      // A list of the user's own is its name; one that would read as a built-in list keeps its
      // token character.
      {Model::kTi83, 0x01, "\x5D" "ABC", "ABC"},
      {Model::kTi83, 0x01, "\x5D" "L1", "]L1"},
      {Model::kTi83, 0x01, "\x5D\x5D", "]]"},
      {Model::kTi83, 0x01, "\x5D\x06", "\x06"},
      // A type that tokens do not name: the bytes.
      {Model::kTi83, 0x05, "\x5D", "]"},
      {Model::kTi83, 0x05, "PROG", "PROG"},
      {Model::kTi82, 0x04, "\xAA", "\xAA"},
      {Model::kTi86, 0x04, "\x5D", "]"},
  };
  for (const Case& c : cases) {
    const auto& model = InfoOf(c.model);
    EXPECT_EQ(SpelledName(model, c.type, c.name), c.spelled) << model.name << " " << ToHex(Text(c.name));
    EXPECT_EQ(TokenizedName(model, c.type, c.spelled), c.name) << model.name << " " << c.spelled;
  }
}

TEST(Z80Names, SpellingsBecomeSafeFileNamesAndBack) {
  struct Case {
    Model model;
    uint8_t type;
    std::string name;
    std::optional<std::string> file;
  };
  const Case cases[] = {
      {Model::kTi83, 0x01, "\x5D", "L1.83l"},
      {Model::kTi83Plus, 0x02, "\x5C\x01", "[B].8xm"},
      {Model::kTi83Plus, 0x04, "\xAA\x02", "Str3.8xs"},
      {Model::kTi82, 0x07, "\x60", "Pic1.82i"},
      // Bytes that are no characters stay reversible through their escapes.
      {Model::kTi83, 0x01, "\x5D\x06", "%06.83l"},
      {Model::kTi86, 0x12, "a/b", "a%2Fb.86p"},
      {Model::kTi89, 0x12, "prog", "prog.89p"},
      {Model::kTi83Plus, 0x13, "BACKUP", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto& model = InfoOf(c.model);
    const auto file = StandardFileName(model, c.type, c.name);
    EXPECT_EQ(file, c.file) << model.name << " " << ToHex(Text(c.name));
    if (!file) continue;
    const std::string base = file->substr(0, file->size() - 4);
    EXPECT_EQ(VariableOfFileName(model, c.type, base), c.name) << *file;
  }
}

}  // namespace
}  // namespace calcport::formats
