// The variable files of the 68k calculators: built byte for byte, read back with their folders,
// and damaged files refused.
#include "formats/ti68k_file.h"

#include <gtest/gtest.h>

#include "file_fixture.h"
#include "packet/byte_order.h"

namespace calcport::formats {
namespace {

using namespace calcport::testing_files;
using packet::InfoOf;
using packet::Model;

struct Ti68kFileTest : ::testing::Test {
  TempDir dir;

  // Reads until Next() returns nothing, so an error in any entry reaches the caller as an
  // exception and no partial list is returned.
  std::vector<Ti92Variable> ReadBack(Model model, const Bytes& bytes) {
    WriteAll(dir.File("f"), bytes);
    files::ByteFile file = files::ByteFile::OpenForReading(dir.File("f"));
    Ti68kFileReader reader(file, InfoOf(model));
    std::vector<Ti92Variable> variables;
    while (auto variable = reader.Next()) variables.push_back(std::move(*variable));
    return variables;
  }
};

// The comment field as the writer fills it: 40 bytes.
Bytes Comment() {
  Bytes comment = Text("Written by Calcport");
  comment.resize(40, 0);
  return comment;
}

TEST_F(Ti68kFileTest, ASingleVariableFileIsTheHeaderOneEntryAndOneBlock) {
  const Ti92Variable prog{0x12, "prog", Hex("01 02 03"), "work"};
  struct Case {
    Model model;
    const char* signature;
  };
  for (const Case& c : {Case{Model::kTi89, "**TI89**"}, Case{Model::kTi92Plus, "**TI92P*"},
                        Case{Model::kV200, "**TI92P*"}, Case{Model::kTi92, "**TI92**"}}) {
    // The front is 8 bytes of signature, 2 fixed, 8 of folder, 40 of comment and 2 of entry count,
    // 60 in all. One 16-byte entry, the file size and A5 5A bring it to 82, the 0x52 stored as the
    // entry's offset. The block adds 4 zeros, a length with the high byte first, the data and a
    // checksum, ending at 93 = 0x5D. The checksum covers the length too: 0 + 3 + 1 + 2 + 3 = 9.
    const Bytes expected = Concat({Text(c.signature), Hex("01 00"), Text("work"), Bytes(4, 0), Comment(),
                                   Hex("01 00 | 52 00 00 00 70 72 6F 67 00 00 00 00 12 00 00 00"
                                       "| 5D 00 00 00 A5 5A | 00 00 00 00 00 03 01 02 03 09 00")});
    const auto built = Ti68kFileBytes(InfoOf(c.model), std::span(&prog, 1), false);
    ASSERT_TRUE(built) << c.signature;
    EXPECT_EQ(ToHex(*built), ToHex(expected)) << InfoOf(c.model).name;
    // Reads the hand-made bytes, not the built ones, so a mistake shared by writer and reader
    // cannot hide.
    const auto read = ReadBack(c.model, expected);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "prog");
    EXPECT_EQ(read[0].folder, "work");
    EXPECT_EQ(read[0].typeCode, 0x12);
    EXPECT_EQ(read[0].contents, Hex("01 02 03"));
  }
}

TEST_F(Ti68kFileTest, AGroupNamesEachFolderInFrontOfItsVariables) {
  // The variable without a folder must end up in "main". The 300 bytes of 0xFF add up to 76500, so
  // the two-byte checksum of that block has to wrap alike in writer and reader.
  const std::vector<Ti92Variable> group = {{0x00, "x", Hex("AA"), ""},
                                           {0x12, "y", Bytes(300, 0xFF), "main"},
                                           {0x0B, "z", Hex("BB CC"), "work"}};
  const auto built = Ti68kFileBytes(InfoOf(Model::kTi89), group, true);
  ASSERT_TRUE(built);
  const Bytes& file = *built;
  // main (2 variables), x, y, work (1), z: the blocks begin behind the table, size and A5 5A.
  ASSERT_EQ(packet::Le16At(file, 58), 5u);
  // 60 + 80 + 6 = 146, which still fits the single offset byte compared below.
  const size_t firstBlock = 60 + 5 * 16 + 6;
  EXPECT_EQ(ToHex(Bytes(file.begin() + 60, file.begin() + 76)),
            ToHex(Concat({{static_cast<uint8_t>(firstBlock), 0, 0, 0}, Text("main"), Hex("00 00 00 00 1F 00 02 00")})));
  // A folder entry carries the offset of its first variable's block. Each block costs 8 bytes
  // beside its contents, so that of z starts at 146 + 9 + 308 = 463.
  EXPECT_EQ(packet::Le32At(file, 60 + 3 * 16), firstBlock + (8 + 1) + (8 + 300));
  EXPECT_EQ(file[60 + 3 * 16 + 12], 0x1F);
  // The last two bytes of a folder entry hold the number of variables that follow it.
  EXPECT_EQ(packet::Le16At(file, 60 + 3 * 16 + 14), 1u);
  EXPECT_EQ(packet::Le32At(file, 60 + 5 * 16), file.size());
  EXPECT_EQ(ToHex(Bytes(file.begin() + 144, file.begin() + 146)), "A5 5A");

  const auto read = ReadBack(Model::kTi89, file);
  ASSERT_EQ(read.size(), 3u);
  const char* folders[] = {"main", "main", "work"};
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].name, group[i].name);
    EXPECT_EQ(read[i].folder, folders[i]);
    EXPECT_EQ(read[i].contents, group[i].contents);
  }
}

TEST_F(Ti68kFileTest, WhatNoFileCanHoldIsNotBuilt) {
  const auto& ti89 = InfoOf(Model::kTi89);
  // Names and folders have eight bytes and the contents a two-byte length, so nine characters and
  // 65536 bytes are each one too many. A name of one zero byte would read back as no name, since
  // zeros pad the field. The refusal is an empty result, not an exception.
  for (const Ti92Variable& v : {Ti92Variable{0x12, "", {}, ""}, Ti92Variable{0x12, "ninechars", {}, ""},
                                Ti92Variable{0x12, std::string(1, '\0'), {}, ""},
                                Ti92Variable{0x12, "a", {}, "ninechars"},
                                Ti92Variable{0x12, "a", Bytes(65536, 0), ""}})
    EXPECT_FALSE(Ti68kFileBytes(ti89, std::span(&v, 1), true)) << v.name << " " << v.folder;
}

TEST_F(Ti68kFileTest, DamagedFilesFailWithTheirReason) {
  const Ti92Variable prog{0x12, "prog", Hex("01 02 03"), "main"};
  // 93 bytes: the entry at 60, its name at 64 and the block at 82. Counted from the end, the
  // checksum is the last two bytes and the low length byte the sixth, so setting that to 0x40
  // announces 64 bytes where three stand. Byte 63 is the top byte of the offset.
  const Bytes good = *Ti68kFileBytes(InfoOf(Model::kTi89), std::span(&prog, 1), false);
  auto changed = [&](size_t at, uint8_t value) {
    Bytes bytes = good;
    bytes[at] = value;
    return bytes;
  };
  struct Case {
    const char* what;
    Model model;
    Bytes file;
    const char* reason;
  };
  const Case cases[] = {
      {"a TI-89 file read as a TI-92 Plus one", Model::kTi92Plus, good, "not a TI-92 Plus file"},
      {"a wrong checksum", Model::kTi89, changed(good.size() - 2, 0), "checksum of entry 1"},
      {"a size past the end", Model::kTi89, changed(good.size() - 6, 0x40), "end of file"},
      {"an offset past the end", Model::kTi89, changed(63, 0x10), "end of file"},
      {"an entry without a name", Model::kTi89,
       [&] {
         Bytes bytes = good;
         for (size_t i = 64; i < 72; ++i) bytes[i] = 0;
         return bytes;
       }(),
       "has no name"},
  };
  for (const Case& c : cases) ExpectFileError([&] { ReadBack(c.model, c.file); }, c.what, c.reason);
  ExpectEveryTruncationFails(good, [&](const Bytes& cut) { ReadBack(Model::kTi89, cut); });
}

TEST_F(Ti68kFileTest, BackupsAndFlashObjectsAreRefusedButTheTi92KeepsItsCodes) {
  // Only the reader refuses these types; the writer builds such a file for either model. The same
  // code is accepted when the file is read as a TI-92 one, so the check must depend on the model.
  for (const uint8_t type : {uint8_t{0x1D}, uint8_t{0x23}, uint8_t{0x24}}) {
    const Ti92Variable odd{type, "b", Hex("00"), ""};
    const Bytes file = *Ti68kFileBytes(InfoOf(Model::kV200), std::span(&odd, 1), false);
    EXPECT_THROW(ReadBack(Model::kV200, file), RefusedFile) << int{type};
    const Bytes ti92 = *Ti68kFileBytes(InfoOf(Model::kTi92), std::span(&odd, 1), false);
    EXPECT_EQ(ReadBack(Model::kTi92, ti92).size(), 1u) << int{type};
  }
}

}  // namespace
}  // namespace calcport::formats
