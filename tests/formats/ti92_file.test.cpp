/*
 * Builds small variable files in memory, in an indexed and a record layout, reads them back
 * through ReadTi92File and compares the variables, or expects os::FileError where bytes are cut
 * off or altered. Indexed and RecordFile turn lists of Var and Record into file images;
 * ReadAllVariables writes an image to a temporary file, opens it and drains the reader. The tests
 * for damage start from a good image and overwrite or drop bytes at fixed places, so they depend
 * on the offsets the two builders use: 58 bytes of header in both, and 16-byte table entries from
 * offset 60 in the indexed one.
 */
#include "formats/ti92_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "file_fixture.h"
#include "packet/byte_order.h"
#include "platform/os/errors.h"

namespace calcport::formats {
namespace {

using namespace calcport::testing_files;

// One table entry together with its data block. A folder gets the entry alone: its contents are
// not written.
struct Var {
  std::string nameField;  // up to 8 bytes, zero-filled in the file
  uint8_t type;
  Bytes contents;
};

Var Folder(std::string name) { return {std::move(name), kTi92FolderType, {}}; }

// Overwrites four bytes in place, low byte first, so `out` must already reach to at + 4.
// 0xFFFFFFF0 is stored as F0 FF FF FF.
void PutLe32(Bytes& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// An indexed file: 58 header bytes, the count, the entries, then the data blocks from
// `firstBlockAt` on (or right behind the table), in reverse table order when asked. The bytes
// that the reader must not look at are filled with noise.
Bytes Indexed(const std::vector<Var>& vars, bool reverseBlocks = false, size_t firstBlockAt = 0) {
  // One entry ends the table at 76, none at 60. A `firstBlockAt` below that has no effect, because
  // the larger of the two wins.
  const size_t tableEnd = 60 + 16 * vars.size();
  Bytes file(std::max(tableEnd, firstBlockAt), 0xC3);
  file[58] = static_cast<uint8_t>(vars.size() & 0xFF);
  file[59] = static_cast<uint8_t>(vars.size() >> 8);
  std::vector<size_t> order(vars.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (reverseBlocks) std::reverse(order.begin(), order.end());
  // Only the blocks change places when reversed. Entry i stays at 60 + 16 * i and takes its offset
  // from wherever its own block lands.
  for (size_t i : order) {
    const Var& var = vars[i];
    const size_t entry = 60 + 16 * i;
    for (size_t k = 0; k < 8; ++k)
      file[entry + 4 + k] = k < var.nameField.size() ? static_cast<uint8_t>(var.nameField[k]) : 0;
    file[entry + 12] = var.type;
    if (var.type == kTi92FolderType) {
      PutLe32(file, entry, 0xFFFFFFF0);  // a folder's offset is never followed
      continue;
    }
    // Must come before the block is appended: the present size is the offset at which the block's
    // first byte will stand, 76 for the sole entry of a file without a gap.
    PutLe32(file, entry, static_cast<uint32_t>(file.size()));
    // The size goes in high byte first, while the checksum behind the contents goes in low byte
    // first. Five bytes of contents make a block of 4 + 2 + 5 + 2 = 13 bytes.
    const Bytes block = Concat({Hex("A5 5A A5 5A"),
                                {static_cast<uint8_t>(var.contents.size() >> 8),
                                 static_cast<uint8_t>(var.contents.size() & 0xFF)},
                                var.contents});
    // The checksum behind the contents adds up the size field and the contents.
    const uint16_t sum = packet::Checksum(std::span<const uint8_t>(block).subspan(4));
    const Bytes checked = Concat({block, {static_cast<uint8_t>(sum & 0xFF),
                                          static_cast<uint8_t>(sum >> 8)}});
    file.insert(file.end(), checked.begin(), checked.end());
  }
  return file;
}

// The trailer is given as raw bytes so that a test can leave it out, cut it short or choose its
// fourth byte.
struct Record {
  uint8_t type;
  std::string name;
  Bytes contents;
  Bytes trailer;
};

// Puts the records back to back behind the header. Each takes five bytes plus its name, contents
// and trailer, so "ab" with six bytes of contents and a full trailer takes 17. A name can have at
// most 255 bytes, since its length is stored in one.
Bytes RecordFile(const std::vector<Record>& records) {
  Bytes file(58, 0x3C);
  for (const Record& r : records) {
    file.push_back(r.type);
    file.push_back(static_cast<uint8_t>(r.name.size()));
    for (char c : r.name) file.push_back(static_cast<uint8_t>(c));
    file.push_back(0x99);  // not examined
    file.push_back(static_cast<uint8_t>(r.contents.size() >> 8));
    file.push_back(static_cast<uint8_t>(r.contents.size() & 0xFF));
    file.insert(file.end(), r.contents.begin(), r.contents.end());
    file.insert(file.end(), r.trailer.begin(), r.trailer.end());
  }
  return file;
}

// Counts upwards from seed * 31, modulo 256: seed 1 gives 1F 20 21. Different seeds start at
// different values, so contents swapped between two variables show up.
Bytes Contents(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed * 31 + i);
  return bytes;
}

struct Ti92FileTest : ::testing::Test {
  TempDir dir;
  // An exception from opening, creating the reader or reading passes through to the caller, so the
  // tests for damage need not know which step refuses the file. `file` is declared before `reader`
  // and so outlives it.
  std::vector<Ti92Variable> ReadAllVariables(const Bytes& bytes, Ti92Layout layout) {
    WriteAll(dir.File("f"), bytes);
    files::ByteFile file = files::ByteFile::OpenForReading(dir.File("f"));
    auto reader = ReadTi92File(file, layout);
    std::vector<Ti92Variable> variables;
    while (auto variable = reader->Next()) variables.push_back(std::move(*variable));
    // Asking again after the end must give the end again, not an error or another variable.
    EXPECT_FALSE(reader->Next().has_value());
    return variables;
  }
};

TEST_F(Ti92FileTest, IndexedGroupYieldsEveryVariableInTableOrderWithoutFolders) {
  std::vector<Var> vars;
  std::vector<Var> expected;
  for (int i = 0; i < 20; ++i) {
    // Folders go in before variables 0, 7 and 14, so the table has 23 entries for 20 variables,
    // and a folder is both its first entry and in its middle.
    if (i % 7 == 0) vars.push_back(Folder("folder" + std::to_string(i)));
    Var var{"v" + std::to_string(i), static_cast<uint8_t>(i), Contents(static_cast<size_t>(i * 3), static_cast<uint8_t>(i))};
    vars.push_back(var);
    expected.push_back(var);
  }
  // With the blocks reversed, a reader that took them in file order instead of following the
  // offsets would pair names with the wrong contents.
  for (bool reverse : {false, true}) {
    const auto got = ReadAllVariables(Indexed(vars, reverse), Ti92Layout::kIndexed);
    ASSERT_EQ(got.size(), 20u);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, expected[i].nameField) << i;
      EXPECT_EQ(got[i].typeCode, expected[i].type) << i;
      EXPECT_EQ(got[i].contents, expected[i].contents) << i;
    }
  }
}

TEST_F(Ti92FileTest, IndexedNameFieldEndsAtItsFirstZeroAfterTheFirstByte) {
  struct Case { std::string field; std::string name; };
  // The first byte belongs to the name even when it is zero; the search for the end starts at the
  // second. So 00 58 gives a name of two bytes, and seven zeros before an X give a single zero
  // byte. The fields with zeros inside need an explicit length, as a plain literal would stop at
  // the first zero.
  const Case cases[] = {
      {"ABCDEFGH", "ABCDEFGH"},
      {"AB", "AB"},
      {std::string("AB\0CD", 5), "AB"},
      {std::string("\0X", 2), std::string("\0X", 2)},
      {std::string("\0\0\0\0\0\0\0X", 8), std::string(1, '\0')},
  };
  for (const Case& c : cases) {
    const auto got = ReadAllVariables(Indexed({{c.field, 0x12, Hex("01")}}), Ti92Layout::kIndexed);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, c.name) << ToHex(Text(c.field));
  }
}

TEST_F(Ti92FileTest, IndexedFilesWithoutVariablesYieldNone) {
  // The smallest indexed file: 60 bytes, with a count of zero and neither entries nor blocks.
  EXPECT_TRUE(ReadAllVariables(Indexed({}), Ti92Layout::kIndexed).empty());
  EXPECT_TRUE(ReadAllVariables(Indexed({Folder("main"), Folder("other")}), Ti92Layout::kIndexed)
                  .empty());
}

TEST_F(Ti92FileTest, IndexedVariableOfSizeZeroHasNoContents) {
  const auto got = ReadAllVariables(Indexed({{"empty", 0x2D, {}}}), Ti92Layout::kIndexed);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Size(), 0u);
}

TEST_F(Ti92FileTest, IndexedDataBlockBeyond64KibIsFoundByItsFullOffset) {
  const Bytes contents = Contents(300, 4);
  // 70000 is 0x11170. A reader that kept only the low 16 bits of the offset would look at 4464, in
  // the middle of the filler bytes.
  const Bytes file = Indexed({{"far", 0x12, contents}}, false, 70000);
  const auto got = ReadAllVariables(file, Ti92Layout::kIndexed);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].contents, contents);
}

TEST_F(Ti92FileTest, IndexedTruncationsAndOversizedFieldsEndInFileError) {
  // Blocks reversed: the last byte of the file belongs to the first variable's contents.
  const Bytes whole = Indexed({{"a", 1, Contents(5, 1)}, Folder("f"), {"b", 2, Contents(9, 2)}}, true);
  // The image has 138 bytes: the table ends at 108, then come 17 bytes for "b" and 13 for "a".
  // Even the longest cut, which loses only the last checksum byte, must fail.
  for (size_t length = 0; length < whole.size(); ++length)
    EXPECT_THROW(ReadAllVariables(Bytes(whole.begin(), whole.begin() + static_cast<long>(length)),
                                  Ti92Layout::kIndexed),
                 os::FileError)
        << "length " << length;

  Bytes count = Indexed({{"a", 1, Contents(5, 1)}});
  count[58] = count[59] = 0xFF;  // 65535 entries in a file that holds one
  EXPECT_THROW(ReadAllVariables(count, Ti92Layout::kIndexed), os::FileError);

  Bytes offset = Indexed({{"a", 1, Contents(5, 1)}});
  // Sets the highest byte of the offset, turning 76 (0x4C) into 0x0100004C, far behind the end of
  // the file.
  offset[60 + 3] = 0x01;  // 16 MiB further on
  EXPECT_THROW(ReadAllVariables(offset, Ti92Layout::kIndexed), os::FileError);

  Bytes size = Indexed({{"a", 1, Contents(5, 1)}});
  size[size.size() - 7] = 0xFF;  // s = 0xFF05
  EXPECT_THROW(ReadAllVariables(size, Ti92Layout::kIndexed), os::FileError);
}

TEST_F(Ti92FileTest, RecordFileFollowsTheTrailerRules) {
  // The first three trailer bytes are not zero here, yet the next record must still be read: the
  // fourth byte decides.
  const Record a{0x12, "first", Contents(4, 1), Hex("01 02 03 00")};
  const Record b{0x1F, "b", {}, Hex("00 00 00 00")};
  struct Case { const char* what; Bytes file; std::vector<std::string> names; };
  const Case cases[] = {
      {"fourth trailer byte 0 and more behind it", RecordFile({a, b}), {"first", "b"}},
      {"fourth trailer byte 1 stops the file", RecordFile({{a.type, a.name, a.contents, Hex("00 00 00 01")}, b}), {"first"}},
      {"ends behind the contents", RecordFile({{a.type, a.name, a.contents, {}}}), {"first"}},
      {"ends within the trailer", RecordFile({{a.type, a.name, a.contents, Hex("00 00")}}), {"first"}},
      {"ends right after a zero trailer", RecordFile({a}), {"first"}},
      {"long name, no contents", RecordFile({{0, std::string(255, 'n'), {}, {}}}), {std::string(255, 'n')}},
  };
  for (const Case& c : cases) {
    const auto got = ReadAllVariables(c.file, Ti92Layout::kRecord);
    std::vector<std::string> names;
    for (const auto& v : got) names.push_back(v.name);
    EXPECT_EQ(names, c.names) << c.what;
  }
  const auto got = ReadAllVariables(RecordFile({a, b}), Ti92Layout::kRecord);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].typeCode, 0x12);
  EXPECT_EQ(got[0].contents, a.contents);
  EXPECT_EQ(got[1].typeCode, 0x1F);  // a record is never a folder
  EXPECT_TRUE(got[1].contents.empty());
}

TEST_F(Ti92FileTest, RecordFileTruncationsEndInFileErrorUnlessInTheTrailer) {
  const Record a{0x12, "ab", Contents(6, 1), Hex("00 00 00 00")};
  const Record b{0x0B, "cde", Contents(3, 2), Hex("00 00 00 00")};
  const Bytes whole = RecordFile({a, b});
  // Header, five fixed bytes, name and contents: 71. The second record then starts at 75 and its
  // contents end at 86, in a file of 90 bytes.
  const size_t firstContentsEnd = 58 + 5 + 2 + 6;
  const size_t secondStart = firstContentsEnd + 4;
  const size_t secondContentsEnd = whole.size() - 4;
  for (size_t length = 0; length < whole.size(); ++length) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(length));
    // Cuts at 71 to 75 leave one whole record and cuts from 86 on leave two, since a missing or
    // partial trailer is a proper end. From 76 on, a single byte of the second record commits the
    // reader to the rest of it, so 76 to 85 fail like those below 71.
    if ((length >= firstContentsEnd && length <= secondStart) || length >= secondContentsEnd) {
      EXPECT_EQ(ReadAllVariables(cut, Ti92Layout::kRecord).size(), length < secondStart + 1 ? 1u : 2u)
          << "length " << length;
    } else {
      EXPECT_THROW(ReadAllVariables(cut, Ti92Layout::kRecord), os::FileError)
          << "length " << length;
    }
  }
}

TEST_F(Ti92FileTest, DamagedFilesAreRefusedQuickly) {
  // An indexed table of 4096 entries that all point at one 32000-byte block: 128 MB of
  // variables from a file of 96 KB.
  Bytes repeating = Indexed({{"a", 1, Contents(32000, 1)}});
  const Bytes entry(repeating.begin() + 60, repeating.begin() + 76);
  const Bytes block(repeating.begin() + 76, repeating.end());
  Bytes table(58, 0);
  table.push_back(0x00);
  table.push_back(0x10);
  for (int i = 0; i < 4096; ++i) table.insert(table.end(), entry.begin(), entry.end());
  const auto blockAt = static_cast<uint32_t>(table.size());
  // The copied entries still hold 76, where the block stood in the small file. Behind 4096 entries
  // it starts at 60 + 65536 = 65596. Each entry is good when taken alone, so the refusal has to
  // come from looking at the table as a whole or at the running total.
  for (int i = 0; i < 4096; ++i) PutLe32(table, 60 + 16 * i, blockAt);
  table.insert(table.end(), block.begin(), block.end());

  Bytes changed = Indexed({{"a", 1, Contents(5, 1)}});
  changed[changed.size() - 3] ^= 0x01;  // the last content byte, in front of the checksum
  // One empty record more than a file may hold.
  Bytes many(58, 0);
  // Each record has a name, no contents and a fourth trailer byte of zero, so nothing but their
  // number speaks against them.
  for (size_t i = 0; i <= kMaxFileVariables; ++i)
    many.insert(many.end(), {0x12, 0x01, 'r', 0x00, 0x00, 0x00, 0, 0, 0, 0});

  struct Case {
    const char* what;
    Bytes file;
    Ti92Layout layout;
  };
  const Case cases[] = {
      {"zero-filled records", Bytes(1 << 20, 0x00), Ti92Layout::kRecord},
      {"a data block whose checksum does not match", changed, Ti92Layout::kIndexed},
      {"more records than a calculator holds", many, Ti92Layout::kRecord},
      {"a record without a name", RecordFile({{0x12, "", Contents(3, 1), {}}}), Ti92Layout::kRecord},
      {"a nameless entry behind a good one",
       Indexed({{"a", 1, Contents(5, 1)}, {"", 2, Contents(5, 2)}}), Ti92Layout::kIndexed},
      {"self-repeating table", table, Ti92Layout::kIndexed},
  };
  for (const Case& c : cases) {
    // Caught by hand because the reason is checked as well as the type. Only its beginning is
    // compared, so the detail behind it may differ from case to case.
    try {
      ReadAllVariables(c.file, c.layout);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const os::FileError& error) {
      EXPECT_THAT(error.Reason(), ::testing::StartsWith("damaged file: ")) << c.what;
    }
  }
}

}  // namespace
}  // namespace calcport::formats
