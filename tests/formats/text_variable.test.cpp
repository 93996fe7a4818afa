/*
 * Checks how a plain text file becomes the contents of a TI-92 text variable. EncodeTextFile reads
 * an open file, turns line ends into 0D 20, resolves backslash escapes and wraps the result in a
 * frame. The fixture writes the input to a temporary file first, and EncodedText strips the frame
 * after checking it, so the table compares text bytes alone.
 */
#include "formats/text_variable.h"

#include <gtest/gtest.h>

#include "file_fixture.h"

namespace calcport::formats {
namespace {

using namespace calcport::testing_files;

struct TextVariableTest : ::testing::Test {
  TempDir dir;
  Ti92Variable Encode(const Bytes& text, std::string name = "t") {
    WriteAll(dir.File("t.txt"), text);
    files::ByteFile file = files::ByteFile::OpenForReading(dir.File("t.txt"));
    return EncodeTextFile(file, std::move(name));
  }
  // The encoded text bytes alone, checking the frame around them on the way.
  Bytes EncodedText(const Bytes& text) {
    const Ti92Variable variable = Encode(text);
    const Bytes& contents = variable.contents;
    EXPECT_GE(contents.size(), 5u);
    const size_t c = contents.size() - 5;
    // The length is stored high byte first and counts the leading 0x20 and the text, but neither
    // itself nor the closing 00 E0: eight for the twelve-byte example below.
    EXPECT_EQ(contents[0] << 8 | contents[1], static_cast<int>(c + 1));
    EXPECT_EQ(contents[2], 0x20);
    EXPECT_EQ(contents[contents.size() - 2], 0x00);
    EXPECT_EQ(contents[contents.size() - 1], 0xE0);
    return Bytes(contents.begin() + 3, contents.end() - 2);
  }
};

TEST_F(TextVariableTest, TwoLinesGiveTheTextVariableContents) {
  const Ti92Variable variable = Encode(Text("AB\r\nC\r\n"), "t");
  EXPECT_EQ(variable.typeCode, 0x0B);
  EXPECT_EQ(variable.name, "t");
  EXPECT_EQ(variable.Size(), 12u);
  EXPECT_EQ(variable.contents, Hex("00 08 20 41 42 0D 20 43 0D 20 00 E0"));
}

TEST_F(TextVariableTest, EmptyFileIsAnEmptyText) {
  EXPECT_EQ(Encode({}).contents, Hex("00 01 20 00 E0"));
}

TEST_F(TextVariableTest, EncodingTable) {
  struct Case { const char* what; Bytes text; Bytes encoded; };
  // An escape adds up value * 10 + (byte - 48) and keeps the low eight bits. Over a line end, 1
  // becomes 10 + 13 - 48 = -25, then -250 + 10 - 48 = -288, which is 0xE0 modulo 256. A backslash
  // without a partner is plain text. The byte behind a CR is swallowed, except a backslash that
  // opens an escape.
  const Case cases[] = {
      {"decimal escapes", Text("\\65\\\\66\\"), Hex("41 42")},
      {"escape modulo 256", Text("\\300\\"), Hex("2C")},
      {"escape of a backslash", Text("\\92\\"), Hex("5C")},
      {"two backslashes are a zero byte", Text("a\\\\b"), Hex("61 00 62")},
      {"non-digits add their code minus 48", Text("\\A\\"), Hex("11")},
      {"escape over a line end", Text("\\1\r\n\\"), Hex("E0")},
      {"the byte after CR is dropped whatever it is", Text("A\rBC\r\r"), Hex("41 0D 20 43 0D 20")},
      {"CR as the last byte is a line end", Text("A\r"), Hex("41 0D 20")},
      {"CR then a backslash starts an escape", Text("A\r\\65\\B"), Hex("41 0D 20 41 42")},
      {"unclosed backslash stays a plain byte", Text("x\\65"), Text("x\\65")},
      {"unclosed backslash, line ends behind it", Text("\\a\r\nb"), Hex("5C 61 0D 20 62")},
      {"closed escape, then an unclosed one", Text("\\66\\\\7"), Hex("42 5C 37")},
      {"tab and high bytes stay", Hex("09 80 FF"), Hex("09 80 FF")},
      {"a bare LF is a line end", Text("AB\nC\n"), Hex("41 42 0D 20 43 0D 20")},
      {"CR LF then a bare LF are two line ends", Text("A\r\n\nB"), Hex("41 0D 20 0D 20 42")},
      {"a bare LF then an escape", Text("A\n\\65\\"), Hex("41 0D 20 41")},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodedText(c.text), c.encoded) << c.what;
}

TEST_F(TextVariableTest, LongLineStaysWhole) {
  // More than 255 bytes, so a line counter of one byte would show.
  const Bytes line(300, 'w');
  EXPECT_EQ(EncodedText(Concat({line, Text("\r\n")})), Concat({line, Hex("0D 20")}));
}

TEST_F(TextVariableTest, NameIsKeptAsTyped) {
  EXPECT_EQ(Encode(Text("x"), "abc").name, "abc");
  EXPECT_EQ(Encode(Text("x"), "").name, "");
}

TEST_F(TextVariableTest, FileIsEncodedFromItsStartWhereverItStands) {
  WriteAll(dir.File("t.txt"), Text("AB"));
  files::ByteFile file = files::ByteFile::OpenForReading(dir.File("t.txt"));
  // Moves the position to 1; without a rewind in the encoder the A would be missing.
  file.ReadByte();
  EXPECT_EQ(EncodeTextFile(file, "t").contents, Hex("00 03 20 41 42 00 E0"));
}

TEST_F(TextVariableTest, LimitLeavesRoomForTheTextInOneTi92Variable) {
  EXPECT_EQ(kMaxEncodedText + 5, kTi92MaxContents);
  const Ti92Variable largest = Encode(Bytes(kMaxEncodedText, 'a'));
  EXPECT_EQ(largest.Size(), kTi92MaxContents);
  // The encoder does not refuse a text over the limit, it returns a variable that is too large, so
  // callers have to compare the size themselves.
  EXPECT_GT(Encode(Bytes(kMaxEncodedText + 1, 'a')).Size(), kTi92MaxContents);
}

}  // namespace
}  // namespace calcport::formats
