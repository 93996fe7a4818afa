/*
 * Feeds hand-built header packets to VariableNameFromHeader and compares the names, then runs
 * Ti85Extension over all 256 type codes. The first argument selects how the name is found: in a
 * fixed field of eight bytes for 0x82, or behind a length byte for 0x85 and 0x89, where the latter
 * also drops the folder. For 0x82 the growing name can be reported through a callback, and one
 * test connects that callback to a TextScreen to check the rows it leaves.
 */
#include "formats/variable_names.h"

#include <gtest/gtest.h>

#include <set>

#include "file_fixture.h"
#include "platform/terminal/text_screen.h"

namespace calcport::formats {
namespace {

using namespace calcport::testing_files;

// 82 06 0B 00, three bytes not read, the 8-byte name field, two checksum bytes.
Bytes Ti82Header(const std::string& field) {
  Bytes header = Hex("82 06 0B 00 0A 00 01");
  for (char c : field) header.push_back(static_cast<uint8_t>(c));
  // Seven bytes stand before the field, so 15 fills it with zeros to its eight bytes. The checksum
  // bytes are the letters w and f, which would show in the name if a reader ran past the field.
  header.resize(15, 0);
  return Concat({header, Hex("77 66")});
}

TEST(VariableNameFromHeader, Ti82NameIsEchoedOneCharacterMoreEachLine) {
  struct Case { std::string field; std::string name; std::vector<std::string> lines; };
  const Case cases[] = {
      {"AB", "AB", {"A", "AB"}},
      {"ABCDEFGH", "ABCDEFGH",
       {"A", "AB", "ABC", "ABCD", "ABCDE", "ABCDEF", "ABCDEFG", "ABCDEFGH"}},
      {std::string(8, '\0'), std::string(1, '\0'), {std::string(1, '\0')}},
      {std::string("\0Q\0", 3), std::string("\0Q", 2), {std::string(1, '\0'), std::string("\0Q", 2)}},
      {"L1\0X", "L1", {"L", "L1"}},
  };
  for (const Case& c : cases) {
    // The lines are copied into strings, because a view need not stay valid after the callback
    // returns.
    std::vector<std::string> lines;
    const std::string name = VariableNameFromHeader(
        0x82, Ti82Header(c.field), [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(name, c.name) << ToHex(Text(c.field));
    EXPECT_EQ(lines, c.lines) << ToHex(Text(c.field));
  }
  // Without an echo the name is the same; the checksum behind a full field is never taken.
  EXPECT_EQ(VariableNameFromHeader(0x82, Ti82Header("ABCDEFGH")), "ABCDEFGH");
}

TEST(VariableNameFromHeader, Ti82EchoOnTheReceiveWindowLeavesOneLinePerCharacter) {
  terminal::TextScreen screen;
  screen.SetWindow(12, 9, 67, 18);
  screen.Write("82");
  const auto echo = [&](std::string_view line) { screen.WriteLine(line); };
  screen.Write(VariableNameFromHeader(0x82, Ti82Header("AB"), echo));
  screen.Write(VariableNameFromHeader(0x82, Ti82Header("CD"), echo));
  // The first echo continues the row that already holds "82", giving "82A". The name itself is
  // written without a line break, so the "C" of the second header lands behind "AB". Columns count
  // from 1, so substr(11) starts at the window's left edge, column 12.
  const char* rows[] = {"82A", "AB", "ABC", "CD", "CD"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(screen.RowTrimmed(9 + i).substr(11), rows[i]) << i;
}

TEST(VariableNameFromHeader, Ti85NameIsTheCountedBytes) {
  // The length is the eighth byte, 04 here, and the name follows it. What comes after the counted
  // bytes is left alone, and a byte above 7F, as in the last case, is passed on unchanged.
  EXPECT_EQ(VariableNameFromHeader(0x85, Hex("85 06 08 00 0A 00 12 04 50 52 4F 47 00 00")), "PROG");
  EXPECT_EQ(VariableNameFromHeader(0x85, Hex("85 06 04 00 0A 00 00 00 0A 00")), "");
  EXPECT_EQ(VariableNameFromHeader(0x85, Hex("85 06 06 00 01 00 00 02 E0 2F 00 00")), "\xE0/");
}

// The packet length is the name plus six bytes, so "main\prog1" gives 16. The checksum stays zero,
// and the name is expected all the same.
Bytes Ti92Header(std::string_view fullName) {
  Bytes header = Hex("89 06 00 00 0E 00 00 00 12");
  header[2] = static_cast<uint8_t>(fullName.size() + 6);
  header.push_back(static_cast<uint8_t>(fullName.size()));
  for (char c : fullName) header.push_back(static_cast<uint8_t>(c));
  return Concat({header, Hex("00 00")});
}

TEST(VariableNameFromHeader, Ti92NameDropsTheFolder) {
  struct Case { const char* full; const char* name; };
  // The cut is made at the last backslash, so "a\b\c" gives "c", and a name that ends in one gives
  // an empty result.
  const Case cases[] = {
      {"main\\prog1", "prog1"}, {"a\\b\\c", "c"}, {"prog1", "prog1"}, {"main\\", ""}, {"", ""},
      {"\\x", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(VariableNameFromHeader(0x89, Ti92Header(c.full)), c.name) << c.full;
}

TEST(VariableNameFromHeader, HeaderShorterThanItsNameIsRejected) {
  // The length byte promises four bytes and one is there. The next header has one byte of its
  // eight-byte field. For 0x83 no name is looked for, so even two bytes are enough.
  EXPECT_THROW(VariableNameFromHeader(0x85, Hex("85 06 08 00 0A 00 12 04 50")), std::invalid_argument);
  EXPECT_THROW(VariableNameFromHeader(0x82, Hex("82 06 0B 00 00 00 00 41")), std::invalid_argument);
  EXPECT_EQ(VariableNameFromHeader(0x83, Hex("83 06")), "");
}

TEST(Ti85Extension, AcceptedCodesGiveTheirExtension) {
  struct Case { int code; const char* extension; };
  const Case cases[] = {
      {0, ".85N"},  {1, ".85N"},  {2, ".85V"},  {3, ".85V"},  {4, ".85L"},  {5, ".85L"},
      {6, ".85M"},  {7, ".85M"},  {8, ".85K"},  {9, ".85K"},  {10, ".85E"}, {11, ".85R"},
      {12, ".85S"}, {13, ".85D"}, {16, ".85D"}, {17, ".85I"}, {18, ".85P"}, {19, ".85R"},
      {25, ".85R"}, {29, ".85R"},
  };
  for (const Case& c : cases) {
    bool abort = false;
    EXPECT_EQ(Ti85Extension(static_cast<uint8_t>(c.code), abort), c.extension) << c.code;
    EXPECT_FALSE(abort) << c.code;
  }
}

TEST(Ti85Extension, RefusedCodesSetTheAbortFlag) {
  const std::set<int> refused = {20, 21, 22, 23, 24};
  // Going through all codes also covers 14, 15 and 26 to 28, which the table above leaves out:
  // they must give an extension of four characters. An empty extension and a set flag have to come
  // together.
  for (int code = 0; code < 256; ++code) {
    bool abort = false;
    const std::string extension = Ti85Extension(static_cast<uint8_t>(code), abort);
    const bool isRefused = refused.count(code) || code >= 30;
    EXPECT_EQ(abort, isRefused) << code;
    EXPECT_EQ(extension.empty(), isRefused) << code;
    if (!isRefused) {
      EXPECT_EQ(extension.size(), 4u) << code;
    }
  }
  bool alreadySet = true;
  EXPECT_EQ(Ti85Extension(18, alreadySet), ".85P");
  EXPECT_TRUE(alreadySet);  // an accepted code leaves the flag as it was
}

}  // namespace
}  // namespace calcport::formats
