// Token names spelled as the calculators show them, and taken back from their spellings.
#include "formats/z80_names.h"

#include <gtest/gtest.h>

#include "file_fixture.h"
#include "formats/file_names.h"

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

TEST(Z80Names, SpellingsBecomeSafeDistinctFileNames) {
  const auto& ti83 = InfoOf(Model::kTi83);
  EXPECT_EQ(FileNameForVariable(SpelledName(ti83, 0x01, "\x5D")), "L1");
  EXPECT_EQ(FileNameForVariable(SpelledName(ti83, 0x02, "\x5C")), "[A]");
  // A name whose bytes are not characters stays reversible through its escapes.
  const std::string odd = "\x5D\x06";
  const std::string file = FileNameForVariable(SpelledName(ti83, 0x01, odd));
  EXPECT_EQ(file, "%06");
  EXPECT_EQ(TokenizedName(ti83, 0x01, *VariableForFileName(file)), odd);
}

}  // namespace
}  // namespace calcport::formats
