// The variable files of the TI-82, TI-83, TI-83 Plus and TI-86: built byte for byte, read back,
// and damaged files refused.
#include "formats/z80_file.h"

#include <gtest/gtest.h>

#include "file_fixture.h"
#include "formats/standard_files.h"
#include "packet/byte_order.h"

namespace calcport::formats {
namespace {

using namespace calcport::testing_files;
using packet::InfoOf;
using packet::Model;

// Signature, 1A 0A 00 and the comment the writer puts in: the 53 bytes before D.
Bytes Front(const char* signature) {
  Bytes front = Concat({Text(signature), Hex("1A 0A 00"), Text("Written by Calcport")});
  // Signature, three bytes and comment take 8 + 3 + 19 = 30 bytes; the other 23 are zeros.
  front.resize(53, 0);
  return front;
}

// A whole file around a data section.
Bytes FileOf(const char* signature, const Bytes& section) {
  // The sum covers the section alone, neither the front nor the length D before it. Both D and the
  // checksum are stored low byte first.
  const uint16_t sum = packet::Checksum(section);
  return Concat({Front(signature),
                 {static_cast<uint8_t>(section.size() & 0xFF), static_cast<uint8_t>(section.size() >> 8)},
                 section,
                 {static_cast<uint8_t>(sum & 0xFF), static_cast<uint8_t>(sum >> 8)}});
}

struct Z80FileTest : ::testing::Test {
  TempDir dir;

  // Reads the bytes as a file of `model` and collects its variables. Exceptions are let through,
  // since the tests for damage look at their type and text.
  std::vector<Z80Variable> ReadBack(Model model, const Bytes& bytes) {
    WriteAll(dir.File("f"), bytes);
    files::ByteFile file = files::ByteFile::OpenForReading(dir.File("f"));
    Z80FileReader reader(file, InfoOf(model));
    std::vector<Z80Variable> variables;
    while (auto variable = reader.Next()) variables.push_back(std::move(*variable));
    EXPECT_FALSE(reader.Next().has_value());
    return variables;
  }
};

// One entry of each model's layout, built by hand.
TEST_F(Z80FileTest, EachModelsEntryIsWrittenAndReadBackByteForByte) {
  struct Case {
    Model model;
    Z80Variable variable;
    Bytes file;
  };
  // Only the TI-82 case uses FileOf. The others spell out D and the checksum, so they do not rest
  // on packet::Checksum. For the TI-83 Plus, D is 2 + 13 + 2 + 4 = 21 (15 00), and its header is
  // two bytes longer than the TI-83's: 00 80, from the last two fields of the variable. The TI-86
  // counts its name and pads it with spaces instead of zeros.
  const Case cases[] = {
      {Model::kTi82, {0x00, "A", Hex("07")},
       FileOf("**TI82**", Hex("0B 00 | 01 00 | 00 | 41 00 00 00 00 00 00 00 | 01 00 | 07"))},
      // L1: the token 5D 00, whose second byte is the padding's.
      {Model::kTi83, {0x01, "\x5D", Hex("01 00 00 80 10 00 00 00 00 00 00")},
       Concat({Front("**TI83**"),
               Hex("1A 00 | 0B 00 0B 00 01 5D 00 00 00 00 00 00 00 0B 00"
                   "       01 00 00 80 10 00 00 00 00 00 00 | 10 01")})},
      {Model::kTi83Plus, {0x05, "ABC", Hex("02 00 BB AA"), 0x00, true},
       Concat({Front("**TI83F*"),
               Hex("15 00 | 0D 00 04 00 05 41 42 43 00 00 00 00 00 00 80 04 00 02 00 BB AA | C7 02")})},
      {Model::kTi86, {0x12, "ABC", Hex("01 00 2B")},
       Concat({Front("**TI86**"),
               Hex("13 00 | 0C 00 03 00 12 03 41 42 43 20 20 20 20 20 03 00 01 00 2B | B9 01")})},
  };
  // Writer and reader are each held against the same hand-made bytes, so a mistake they share
  // cannot cancel out.
  for (const Case& c : cases) {
    const auto built = Z80FileBytes(InfoOf(c.model), std::span(&c.variable, 1));
    ASSERT_TRUE(built) << InfoOf(c.model).name;
    EXPECT_EQ(ToHex(*built), ToHex(c.file)) << InfoOf(c.model).name;
    const auto read = ReadBack(c.model, c.file);
    ASSERT_EQ(read.size(), 1u) << InfoOf(c.model).name;
    EXPECT_EQ(read[0], c.variable) << InfoOf(c.model).name;
  }
}

TEST_F(Z80FileTest, AGroupHoldsItsVariablesInOrderUnderOneChecksum) {
  const std::vector<Z80Variable> group = {
      {0x05, "PROG", Bytes(300, 0xFF)}, {0x04, "\xAA\x01", Hex("02 00 41 42")}, {0x00, "\x5B", Bytes(9, 0)}};
  const auto built = Z80FileBytes(InfoOf(Model::kTi83), group);
  // In the length below, 55 is the front and D. Each entry adds 15 bytes to its contents: two for
  // the header length, eleven of header and two for the repeated size. With the checksum that
  // makes 415.
  ASSERT_TRUE(built);
  // 300 bytes of FF alone pass 65535 in the sum: the checksum wraps.
  EXPECT_EQ(built->size(), 55u + (15 + 300) + (15 + 4) + (15 + 9) + 2);
  EXPECT_EQ(ReadBack(Model::kTi83, *built), group);
}

TEST_F(Z80FileTest, TheTi83PlusTakesTheTi83sShortEntries) {
  // The header length is 0B, so the two extra bytes of the longer form are absent. The variable
  // must then equal one whose last two fields were left at their defaults.
  const auto read = ReadBack(Model::kTi83Plus,
                             FileOf("**TI83F*", Hex("0B 00 01 00 00 41 00 00 00 00 00 00 00 01 00 07")));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0], (Z80Variable{0x00, "A", Hex("07")}));
}

TEST_F(Z80FileTest, WhatNoFileCanHoldIsNotBuilt) {
  const auto& ti83 = InfoOf(Model::kTi83);
  const Z80Variable empty{0x05, "", Hex("00 00")};
  const Z80Variable long9{0x05, "ABCDEFGHI", Hex("00 00")};
  // A zero byte alone reads from a field of zeros and one late byte, but would write no name.
  const Z80Variable zero{0x05, std::string(1, '\0'), Hex("00 00")};
  for (const Z80Variable* v : {&empty, &long9, &zero}) EXPECT_FALSE(Z80FileBytes(ti83, std::span(v, 1)));
  // D counts 16 bits: 65535 bytes of entries fit, one more does not.
  const Z80Variable fits{0x05, "A", Bytes(65535 - 15, 1)};
  // With 15 bytes around the contents, 65520 bytes make D exactly 65535. One more makes it 65536,
  // which two bytes cannot hold.
  const Z80Variable over{0x05, "A", Bytes(65535 - 14, 1)};
  EXPECT_TRUE(Z80FileBytes(ti83, std::span(&fits, 1)));
  EXPECT_FALSE(Z80FileBytes(ti83, std::span(&over, 1)));
}

TEST_F(Z80FileTest, DamagedFilesFailWithTheirReason) {
  // In the finished file the entry starts at 55, behind the front and D at 53. Its header length
  // is thus at 55, the name at 55 + 5 and the repeated size at 55 + 13; the cases below rely on
  // these places.
  const Bytes entry = Hex("0B 00 02 00 05 41 00 00 00 00 00 00 00 02 00 01 02");
  const Bytes good = FileOf("**TI83**", entry);
  // The checksum is not brought up to date, so a change inside the entry breaks that as well. The
  // reasons expected below therefore also fix an order: a fault in the structure is reported ahead
  // of the checksum.
  auto changed = [&](size_t at, uint8_t value) {
    Bytes bytes = good;
    bytes[at] = value;
    return bytes;
  };
  struct Case {
    const char* what;
    Bytes file;
    const char* reason;
  };
  // The entry is 17 bytes long. D set to 10 ends inside it, and two more bytes behind it look like
  // the start of a second entry that never comes. A header of 13 bytes is good on the TI-83 Plus
  // but not here.
  const Case cases[] = {
      {"another model's signature", FileOf("**TI82**", entry), "not a TI-83 file"},
      {"a wrong checksum", changed(good.size() - 1, 0xEE), "checksum does not match"},
      {"a header length of 13", changed(55, 13), "header of 13 bytes"},
      {"the lengths differ", changed(55 + 13, 3), "lengths of entry 1 differ"},
      {"an entry past D", changed(53, 10), "runs past the data length"},
      {"D past the entry", FileOf("**TI83**", Concat({entry, Hex("0B 00")})), "runs past the data length"},
      {"a name of padding alone", changed(55 + 5, 0), "has no name"},
  };
  for (const Case& c : cases) ExpectFileError([&] { ReadBack(Model::kTi83, c.file); }, c.what, c.reason);
  ExpectEveryTruncationFails(good, [&](const Bytes& cut) { ReadBack(Model::kTi83, cut); });
}

TEST_F(Z80FileTest, TheTi86sNameLengthMustFitItsField) {
  // The nearest values outside 1 to 8. Nine would reach into the size behind the field. D and the
  // checksum are right in both files, so the length byte is the only thing to object to.
  for (const uint8_t n : {uint8_t{0}, uint8_t{9}}) {
    const Bytes file = FileOf("**TI86**", Concat({Hex("0C 00 01 00 12"), {n}, Text("ABCDEFGH"), Hex("01 00 07")}));
    EXPECT_THROW(ReadBack(Model::kTi86, file), os::FileError) << int{n};
  }
}

TEST_F(Z80FileTest, BackupsAndFlashFilesAreRefusedAsSuch) {
  // A TI-83 backup entry: its header is laid out otherwise behind the type code 13.
  const Bytes backup = FileOf("**TI83**", Hex("09 00 03 00 13 01 00 01 00 00 00 03 00 01 02 03 01 00 04 01 00 05"));
  // There is neither a D nor a checksum behind this signature, so the refusal has to come from the
  // signature itself.
  const Bytes flash = Concat({Text("**TIFL**"), Bytes(100, 0)});
  struct Case {
    Model model;
    Bytes file;
    const char* says;
  };
  // These are kinds of file the reader does not take, not damaged ones, so RefusedFile is expected
  // instead of os::FileError. The second case has an ordinary signature and is recognised by the
  // type code 24 of its entry.
  const Case cases[] = {
      {Model::kTi83, backup, "The file holds a TI-83 memory backup."},
      {Model::kTi83Plus, FileOf("**TI83F*", Hex("0D 00 01 00 24 41 00 00 00 00 00 00 00 00 00 01 00 07")),
       "flash object"},
      {Model::kTi83Plus, flash, "flash object"},
  };
  for (const Case& c : cases) {
    try {
      ReadBack(c.model, c.file);
      ADD_FAILURE() << c.says;
    } catch (const RefusedFile& refused) {
      // Only the first line is searched, and for a part of its text, so the wording around it is
      // free to change.
      EXPECT_NE(refused.Lines().front().find(c.says), std::string::npos) << refused.Lines().front();
    }
  }
}

}  // namespace
}  // namespace calcport::formats
