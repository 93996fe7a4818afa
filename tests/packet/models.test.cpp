// The table of the calculators and the variable header layouts of every model.
#include "packet/models.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace calcport::packet {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters without a terminating zero, so the number of bytes is the length of the
// name as a header would count it.
Bytes Name(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Checks each model's table entry against literal values, then the lookups that lead back to an
// entry from a calculator ID, an option or a file extension.
TEST(Models, EachModelHasItsIdsLayoutsAndFiles) {
  struct Case {
    Model model;
    MachineId calculator, pc;
    HeaderLayout header;
    const char* group;
    const char* signature;
  };
  // IDs are not unique across models: 0x08 is the PC's ID for the TI-89, the TI-92 Plus and the
  // Voyage 200, and the last two share 0x88 and the signature as well. TI-89 and TI-92 are easy to
  // swap, since 0x89 belongs to the TI-92 and 0x98 to the TI-89.
  const Case cases[] = {
      {Model::kTi82, 0x82, 0x02, HeaderLayout::kNameField, ".82g", "**TI82**"},
      {Model::kTi83, 0x83, 0x03, HeaderLayout::kNameField, ".83g", "**TI83**"},
      {Model::kTi83Plus, 0x73, 0x23, HeaderLayout::kNameFieldVersion, ".8xg", "**TI83F*"},
      {Model::kTi85, 0x85, 0x05, HeaderLayout::kCountedName, ".85g", "**TI85**"},
      {Model::kTi86, 0x86, 0x06, HeaderLayout::kCountedName, ".86g", "**TI86**"},
      {Model::kTi89, 0x98, 0x08, HeaderLayout::kLongSizeExtra, ".89g", "**TI89**"},
      {Model::kTi92, 0x89, 0x09, HeaderLayout::kLongSize, ".92g", "**TI92**"},
      {Model::kTi92Plus, 0x88, 0x08, HeaderLayout::kLongSizeExtra, ".9xg", "**TI92P*"},
      {Model::kV200, 0x88, 0x08, HeaderLayout::kLongSizeExtra, ".v2g", "**TI92P*"},
  };
  // A model added to the table without a row here stops the test at this point; the loop alone
  // would pass over it silently.
  ASSERT_EQ(Models().size(), std::size(cases));
  for (const Case& c : cases) {
    const ModelInfo& info = InfoOf(c.model);
    EXPECT_EQ(info.calculatorId, c.calculator) << info.name;
    EXPECT_EQ(info.pcId, c.pc) << info.name;
    EXPECT_EQ(info.header, c.header) << info.name;
    EXPECT_EQ(GroupExtension(info), c.group) << info.name;
    // `c.signature` is a plain pointer, so one side has to be a string object for the characters
    // to be compared rather than two addresses.
    EXPECT_EQ(std::string(info.signature), c.signature) << info.name;
    // Compares addresses: the option must lead to the very entry that `InfoOf` refers to, not to
    // an equal copy.
    EXPECT_EQ(ModelOfOption(info.option), &info) << info.name;
  }
  // 0x88 is told as the TI-92 Plus, whose files the Voyage 200's are.
  EXPECT_EQ(ModelOfCalculatorId(0x88)->model, Model::kTi92Plus);
  // 0x02 is in the table, but as the PC's ID for the TI-82; this lookup goes by the calculator's
  // ID only.
  EXPECT_EQ(ModelOfCalculatorId(0x02), nullptr);
  // Options are matched without regard to case and have aliases: a TI84P is handled as a TI-83
  // Plus and a ti89t as a TI-89. "ti84" without its P gives null, so the beginning of an alias is
  // not enough.
  EXPECT_EQ(ModelOfOption("TI84P")->model, Model::kTi83Plus);
  EXPECT_EQ(ModelOfOption("ti89t")->model, Model::kTi89);
  EXPECT_EQ(ModelOfOption("ti84"), nullptr);
  // Both a variable's extension and a group's lead to the model, in any mix of case. The length
  // has to be exact: one letter less or one more than ".8xp" gives null.
  EXPECT_EQ(ModelOfExtension(".8XP")->model, Model::kTi83Plus);
  EXPECT_EQ(ModelOfExtension(".V2g")->model, Model::kV200);
  EXPECT_EQ(ModelOfExtension(".8x"), nullptr);
  EXPECT_EQ(ModelOfExtension(".8xpp"), nullptr);
}

// Checks what a type byte means on a given model: its class, its printed name and the extension of
// a file that holds it.
TEST(Models, TypeCodesHaveTheirClassNameAndExtension) {
  struct Case {
    Model model;
    uint8_t code;
    TypeClass what;
    const char* name;
    const char* extension;  // "" when none
  };
  // The meaning of a code depends on the model, so model and code must be looked up together. 0x0F
  // is the backup on a TI-82 but window settings on a TI-83, and 0x13 is the backup on a TI-83 but
  // a range on a TI-86. The name "other" does not mean unknown either: 0x1D on a TI-85 has that
  // name, yet it is a variable with the extension ".85r".
  const Case cases[] = {
      {Model::kTi82, 0x0B, TypeClass::kVariable, "window settings", ".82w"},
      {Model::kTi82, 0x0F, TypeClass::kBackup, "backup", ""},
      {Model::kTi82, 0x04, TypeClass::kUnknown, "other", ""},
      {Model::kTi83, 0x0F, TypeClass::kVariable, "window settings", ".83w"},
      {Model::kTi83, 0x13, TypeClass::kBackup, "backup", ""},
      {Model::kTi83Plus, 0x05, TypeClass::kVariable, "program", ".8xp"},
      {Model::kTi83Plus, 0x0B, TypeClass::kVariable, "equation", ".8xe"},
      {Model::kTi83Plus, 0x15, TypeClass::kVariable, "application variable", ".8xv"},
      {Model::kTi83Plus, 0x23, TypeClass::kFlash, "flash object", ""},
      {Model::kTi83Plus, 0xFF, TypeClass::kFlash, "flash object", ""},
      {Model::kTi85, 0x1D, TypeClass::kVariable, "other", ".85r"},
      {Model::kTi86, 0x13, TypeClass::kVariable, "range", ".86r"},
      {Model::kTi86, 0x1D, TypeClass::kBackup, "backup", ""},
      {Model::kTi89, 0x1F, TypeClass::kFolder, "folder", ""},
      {Model::kTi89, 0x21, TypeClass::kVariable, "assembly program", ".89z"},
      {Model::kTi89, 0x1D, TypeClass::kBackup, "backup", ""},
      {Model::kTi92, 0x1D, TypeClass::kUnknown, "other", ""},
      {Model::kTi92, 0x0B, TypeClass::kVariable, "text", ".92t"},
      {Model::kV200, 0x12, TypeClass::kVariable, "program", ".v2p"},
  };
  for (const Case& c : cases) {
    const ModelInfo& info = InfoOf(c.model);
    // The code is widened to int for the message, since a `uint8_t` would be printed as a
    // character.
    EXPECT_EQ(ClassOfType(info, c.code), c.what) << info.name << " " << int{c.code};
    EXPECT_EQ(std::string(TypeName(info, c.code)), c.name) << info.name << " " << int{c.code};
    // A missing extension is turned into "" to match the table. In these rows the variables have
    // an extension, while backups, folders, flash objects and unknown codes have none.
    EXPECT_EQ(std::string(VariableExtension(info, c.code).value_or("")), c.extension)
        << info.name << " " << int{c.code};
  }
}

TEST(VarHeaders, EachLayoutIsBuiltAndParsedBack) {
  struct Case {
    HeaderLayout layout;
    VarHeaderFields fields;
    Bytes bytes;
  };
  // A two-byte name whose second byte is zero, the same value as the padding of a name field, so
  // parsing cannot tell the two apart.
  const Bytes l1 = {0x5D, 0x00};
  const Bytes prog = Name("PROG");
  // The sizes are chosen to show byte order and width: 0x1234 is stored as 34 12, and 0x10002,
  // which needs more than 16 bits, as 02 00 01 00. A name field is filled up to eight bytes,
  // giving 2 + 1 + 8 = 11 in all; the version form adds a version byte and a flag byte, 0x80 when
  // archived. Counted names take just their length, and the last layout ends with one more zero
  // byte.
  const Case cases[] = {
      {HeaderLayout::kNameField, {11, 0x01, l1}, {0x0B, 0x00, 0x01, 0x5D, 0, 0, 0, 0, 0, 0, 0}},
      {HeaderLayout::kNameFieldVersion, {0x1234, 0x05, prog, 0x00, true},
       {0x34, 0x12, 0x05, 'P', 'R', 'O', 'G', 0, 0, 0, 0, 0x00, 0x80}},
      {HeaderLayout::kCountedName, {7, 0x12, prog}, {0x07, 0x00, 0x12, 0x04, 'P', 'R', 'O', 'G'}},
      {HeaderLayout::kLongSize, {12, 0x0B, prog}, {0x0C, 0, 0, 0, 0x0B, 0x04, 'P', 'R', 'O', 'G'}},
      {HeaderLayout::kLongSizeExtra, {0x10002, 0x12, prog},
       {0x02, 0x00, 0x01, 0x00, 0x12, 0x04, 'P', 'R', 'O', 'G', 0x00}},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 32> out{};
    const size_t n = BuildVarHeader(c.layout, out, c.fields);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(n)), c.bytes) << int(c.layout);
    const auto parsed = ParseVarHeader(c.layout, c.bytes);
    // Stops the test when nothing was parsed, because the lines below dereference the result.
    ASSERT_TRUE(parsed) << int(c.layout);
    EXPECT_EQ(parsed->size, c.fields.size) << int(c.layout);
    EXPECT_EQ(parsed->type, c.fields.type) << int(c.layout);
    // A name field gives its name without the padding: L1 reads as its first byte.
    const std::string name(c.fields.name.begin(), c.fields.name.end());
    EXPECT_EQ(parsed->name, c.layout == HeaderLayout::kNameField ? name.substr(0, 1) : name) << int(c.layout);
    EXPECT_EQ(parsed->archived, c.fields.archived) << int(c.layout);
    // One byte short of the layout (the short forms aside) is too few.
    if (c.layout != HeaderLayout::kNameFieldVersion && c.layout != HeaderLayout::kLongSizeExtra) {
      // With a counted name the missing byte is the last letter: the count still says 4 while only
      // 3 letters follow.
      EXPECT_FALSE(ParseVarHeader(c.layout, std::span(c.bytes).first(c.bytes.size() - 1))) << int(c.layout);
    }
  }
}

TEST(VarHeaders, TheShortAndPaddedFormsThatCalculatorsSendAreTaken) {
  // A TI-83 Plus header without version and flag, a TI-89 one without its extra byte, and the
  // TI-86's padded 12-byte form.
  const auto plus = ParseVarHeader(HeaderLayout::kNameFieldVersion,
                                   Bytes{0x02, 0x00, 0x05, 'A', 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(plus);
  EXPECT_EQ(plus->name, "A");
  EXPECT_FALSE(plus->archived);
  // Eleven bytes, size, type and the eight of the name, are the least this layout accepts; ten are
  // refused whatever they hold.
  EXPECT_FALSE(ParseVarHeader(HeaderLayout::kNameFieldVersion, Bytes(10, 1)));
  const auto ti89 = ParseVarHeader(HeaderLayout::kLongSizeExtra, Bytes{5, 0, 0, 0, 0x12, 1, 'p'});
  ASSERT_TRUE(ti89);
  EXPECT_EQ(ti89->name, "p");
  // The extra byte may be absent, but not a part of the name: the count says 2 and one letter
  // follows.
  EXPECT_FALSE(ParseVarHeader(HeaderLayout::kLongSizeExtra, Bytes{5, 0, 0, 0, 0x12, 2, 'p'}));
  const auto ti86 = ParseVarHeader(HeaderLayout::kCountedName,
                                   Bytes{3, 0, 0x12, 2, 'A', 'B', ' ', ' ', ' ', ' ', ' ', ' '});
  ASSERT_TRUE(ti86);
  // The count of 2 ends the name, so the six spaces that fill the header up to 12 bytes are not
  // part of it.
  EXPECT_EQ(ti86->name, "AB");
}

// A builder answers 0 for a refusal, and otherwise the number of bytes written.
TEST(VarHeaders, BuildersRefuseWhatTheLayoutCannotHold) {
  std::array<uint8_t, 300> out{};
  // One character more than the eight that a name field holds.
  const Bytes nine = Name("ABCDEFGHI");
  EXPECT_EQ(BuildVarHeader(HeaderLayout::kNameField, out, {1, 0, nine}), 0u);
  EXPECT_EQ(BuildVarHeader(HeaderLayout::kNameField, out, {1, 0, {}}), 0u);
  // The first size that no longer fits the 16-bit size field.
  EXPECT_EQ(BuildVarHeader(HeaderLayout::kNameField, out, {0x10000, 0, Name("A")}), 0u);
  // The count is a single byte, so 255 is its limit. The 300-byte buffer would have room for the 4
  // + 256 bytes, which leaves the count as the cause of the refusal.
  EXPECT_EQ(BuildVarHeader(HeaderLayout::kCountedName, out, {1, 0, Bytes(256, 'A')}), 0u);
  // This header needs 4 + 1 + 1 + 4 + 1 = 11 bytes, so a buffer of 10 is refused and one of
  // exactly 11 is filled.
  EXPECT_EQ(BuildVarHeader(HeaderLayout::kLongSizeExtra, std::span(out).first(10), {1, 0, Name("ABCD")}),
            0u);
  EXPECT_EQ(BuildVarHeader(HeaderLayout::kLongSizeExtra, std::span(out).first(11), {1, 0, Name("ABCD")}),
            11u);
}

}  // namespace
}  // namespace calcport::packet
