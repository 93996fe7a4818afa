/*
 * Checks the TI-85 variable files from both sides. Ti85SingleWriter writes one entry whose size is
 * known beforehand, while Ti85GroupWriter collects entries in a work file and builds the final
 * file from it once the total is known. Ti85Reader walks the entries again and checks the data
 * length and checksum. The helpers below build the expected bytes independently: 53 bytes of front
 * part, a two-byte length, the data section and its two-byte sum.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "file_fixture.h"
#include "formats/ti85_file.h"
#include "formats/ti85_reader.h"
#include "formats/ti85_writer.h"
#include "packet/byte_order.h"
#include "platform/os/errors.h"

namespace calcport::formats {
namespace {

using namespace calcport::testing_files;

// The TI-85 variable-header packet as received: 85 06, length, L, type, n, name, checksum.
Bytes VariableHeader(uint16_t dataLength, uint8_t type, std::string_view name) {
  // The packet length n + 4 covers the two bytes of L, the type, n and the name. Its high byte is
  // fixed at zero, so names here must stay within 251 bytes.
  Bytes packet = {0x85, 0x06, static_cast<uint8_t>(name.size() + 4), 0,
                  static_cast<uint8_t>(dataLength & 0xFF), static_cast<uint8_t>(dataLength >> 8),
                  type, static_cast<uint8_t>(name.size())};
  for (char c : name) packet.push_back(static_cast<uint8_t>(c));
  // The sum skips the four bytes in front of the packet's data. For L = 10, type 0 and the name
  // "A" it is 0A + 01 + 41 = 4C.
  const unsigned sum = std::accumulate(packet.begin() + 4, packet.end(), 0u);
  packet.push_back(static_cast<uint8_t>(sum & 0xFF));
  packet.push_back(static_cast<uint8_t>(sum >> 8 & 0xFF));
  return packet;
}

Bytes Front() { return Bytes(Ti85FrontPart().begin(), Ti85FrontPart().end()); }

uint16_t Sum(const Bytes& bytes) {
  // The cast keeps the sum modulo 65536, which is what the file's checksum field holds.
  return static_cast<uint16_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

Bytes Le16(size_t value) {
  // Anything above 16 bits is dropped, so sections given to Ti85FileOf must stay within 65535
  // bytes.
  return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8 & 0xFF)};
}

// A whole TI-85 file around the given data section.
Bytes Ti85FileOf(const Bytes& section) { return Concat({Front(), Le16(section.size()), section, Le16(Sum(section))}); }

Bytes Entry(uint8_t type, std::string_view name, const Bytes& data) {
  // An entry takes n + 8 bytes beside its data: the length n + 4, L, the type, n, the name and L
  // once more.
  return Concat({Ti85EntryHeader(VariableHeader(static_cast<uint16_t>(data.size()), type, name)), data});
}

Bytes DataOf(size_t length, uint8_t seed) {
  Bytes data(length);
  // A step of 13 is odd, so no value repeats within 256 bytes and shifted or swapped data shows in
  // a comparison.
  for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(seed + i * 13);
  return data;
}

struct Ti85FileTest : ::testing::Test {
  TempDir dir;
  std::vector<std::string> lines;
  // Collects the progress lines, so a test can check both their text and the moment they come.
  LineSink sink = [this](std::string_view line) { lines.emplace_back(line); };
};

TEST(Ti85FileLayout, FrontPartIsSignatureAndGroupedFileComment) {
  EXPECT_EQ(Front(), Concat({Text("**TI85**"), Hex("1A 0C 00"), Text("Grouped File"),
                             Bytes(30, 0x20)}));
}

TEST(Ti85FileLayout, EntryHeaderComesFromTheVariableHeader) {
  // The packet loses its first two bytes and its checksum, and L is repeated at the end: 05 00,
  // then 0A 00 00 01 41, then 0A 00.
  EXPECT_EQ(Ti85EntryHeader(VariableHeader(10, 0x00, "A")), Hex("05 00 0A 00 00 01 41 0A 00"));
  EXPECT_EQ(Ti85EntryHeader(VariableHeader(0x1234, 0x12, "PROG")),
            Hex("08 00 34 12 12 04 50 52 4F 47 34 12"));
  EXPECT_EQ(Ti85EntryHeader(VariableHeader(3, 0x05, "")), Hex("04 00 03 00 05 00 03 00"));
  // The name length says four but one name byte follows, so the packet has to be refused before
  // the name is copied.
  EXPECT_THROW(Ti85EntryHeader(Hex("85 06 08 00 0A 00 00 04 41")), std::invalid_argument);
}

TEST_F(Ti85FileTest, SingleFileOfTenByteVariableAIs76Bytes) {
  const Bytes header = VariableHeader(10, 0x00, "A");
  const Bytes data = DataOf(10, 0xF0);
  Ti85SingleWriter writer;
  // Begin takes the name and data lengths because the section length stands in front of the entry:
  // 1 + 8 + 10 = 19, the 13 00 expected below. The whole file is then 53 + 2 + 19 + 2 = 76 bytes.
  ASSERT_TRUE(writer.Begin(dir.File("A.85N"), 1, 10));
  writer.WriteEntryHeader(Ti85EntryHeader(header));
  writer.WriteData(data);
  writer.Finish();
  writer.Close();

  const Bytes section = Concat({Hex("05 00 0A 00 00 01 41 0A 00"), data});
  const Bytes file = ReadAll(dir.File("A.85N"));
  ASSERT_EQ(file.size(), 76u);
  EXPECT_EQ(file, Concat({Front(), Hex("13 00"), section, Le16(Sum(section))}));
}

TEST_F(Ti85FileTest, SingleFileCutShortLeavesTheNameAsItWas) {
  WriteAll(dir.File("B.85P"), Bytes(40, 0xBB));
  // Covers both ways a receive can break off: an explicit Drop, and a writer destroyed without
  // Finish.
  for (bool dropped : {true, false}) {
    Ti85SingleWriter writer;
    ASSERT_TRUE(writer.Begin(dir.File("B.85P"), 1, 10));
    writer.WriteEntryHeader(Ti85EntryHeader(VariableHeader(10, 0x12, "B")));
    // Pushes out what was written so far; even then the old contents must stay under the final
    // name.
    writer.Flush();
    if (dropped) writer.Drop();
  }  // the receive ended before the data came
  EXPECT_EQ(ReadAll(dir.File("B.85P")), Bytes(40, 0xBB));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "nothing left beside it";
}

TEST_F(Ti85FileTest, SingleFileWhoseLengthDoesNotFitIsRefusedBeforeCreation) {
  Ti85SingleWriter writer;
  // An entry needs 8 bytes beside name and data, so 255 + 8 + 65272 = 65535 just fills the length
  // field. One data byte more makes 65536, and Begin answers false without creating the file.
  EXPECT_TRUE(writer.Begin(dir.File("fits"), 255, 65535 - 263));
  writer.Close();
  EXPECT_FALSE(writer.Begin(dir.File("big"), 255, 65535 - 262));
  EXPECT_FALSE(std::filesystem::exists(dir.File("big")));
}

TEST_F(Ti85FileTest, GroupOfTwoVariablesGoesThroughTheWorkFile) {
  const std::string work = dir.File("File.tmp");
  WriteAll(work, Bytes(5000, 0xAA));  // an earlier group's work file is replaced
  // Longer than the new group, so leftovers of the old file would show behind the checksum.
  WriteAll(dir.File("G.85G"), Bytes(5000, 0xBB));
  const Bytes p = DataOf(7, 1), q = DataOf(300, 2);

  Ti85GroupWriter writer(work);
  writer.Begin();
  EXPECT_TRUE(writer.AppendEntryHeader(Ti85EntryHeader(VariableHeader(7, 0x00, "XY"))));
  EXPECT_TRUE(writer.AppendData(p));
  EXPECT_TRUE(writer.AppendEntryHeader(Ti85EntryHeader(VariableHeader(300, 0x12, "PROG1"))));
  EXPECT_TRUE(writer.AppendData(q));
  writer.CloseWorkFile(sink);
  EXPECT_EQ(lines, std::vector<std::string>{"Save All ..."});
  // The name is given without its extension; the writer adds .85G.
  ASSERT_TRUE(writer.WriteGroupFile(dir.File("G"), sink));
  EXPECT_EQ(lines, (std::vector<std::string>{"Save All ...", "Calculate checksum ..."}));

  // Each entry is its name, 8 bytes and its data: 17 + 313 = 330.
  const size_t d = (2 + 8 + 7) + (5 + 8 + 300);
  EXPECT_EQ(writer.DataLength(), d);
  const Bytes section = Concat({Entry(0x00, "XY", p), Entry(0x12, "PROG1", q)});
  ASSERT_EQ(section.size(), d);
  // The work file has the front part and the entries but neither length nor checksum, since both
  // are known only when the group is complete.
  EXPECT_EQ(ReadAll(work), Concat({Front(), section}));
  EXPECT_EQ(ReadAll(dir.File("G.85G")), Ti85FileOf(section));
}

TEST_F(Ti85FileTest, GroupChecksumWrapsAt65536) {
  Ti85GroupWriter writer(dir.File("File.tmp"));
  writer.Begin();
  const Bytes data(1000, 0xFF);  // the section adds up to well over 65535
  ASSERT_TRUE(writer.AppendEntryHeader(Ti85EntryHeader(VariableHeader(1000, 0x04, "L1"))));
  ASSERT_TRUE(writer.AppendData(data));
  writer.CloseWorkFile(sink);
  ASSERT_TRUE(writer.WriteGroupFile(dir.File("W"), sink));
  // The data adds 255000 and the entry header 607. 255607 modulo 65536 is 58999, so the file must
  // end in 77 E6.
  const Bytes section = Entry(0x04, "L1", data);
  const unsigned sum = std::accumulate(section.begin(), section.end(), 0u);
  ASSERT_GT(sum, 65535u);
  const Bytes file = ReadAll(dir.File("W.85G"));
  EXPECT_EQ(Bytes(file.end() - 2, file.end()), Le16(sum % 65536));
}

TEST_F(Ti85FileTest, GroupLargerThanTheBufferIsWrittenWhole) {
  Ti85GroupWriter writer(dir.File("File.tmp"));
  writer.Begin();
  Bytes section;
  for (int i = 0; i < 3; ++i) {
    // Each entry takes 20010 bytes with its header; three make 60030, still within the 65535 the
    // length field can hold.
    const Bytes data = DataOf(20000, static_cast<uint8_t>(i));
    const std::string name = "V" + std::to_string(i);
    ASSERT_TRUE(writer.AppendEntryHeader(Ti85EntryHeader(VariableHeader(20000, 0x12, name))));
    ASSERT_TRUE(writer.AppendData(data));
    section = Concat({section, Entry(0x12, name, data)});
  }
  writer.CloseWorkFile(sink);
  ASSERT_TRUE(writer.WriteGroupFile(dir.File("Big"), sink));
  EXPECT_EQ(ReadAll(dir.File("Big.85G")), Ti85FileOf(section));
}

TEST_F(Ti85FileTest, GroupBeyondWhatTheLengthCanHoldIsRefusedAndTheWorkFileKept) {
  Ti85GroupWriter writer(dir.File("File.tmp"));
  writer.Begin();
  const Bytes data = DataOf(32000, 3);
  bool fits = true;
  // Two entries take 64018 bytes and the third would bring 96027. The loop ends at the first
  // refusal, whether it comes from the header or the data.
  for (int i = 0; i < 3 && fits; ++i) {
    fits = writer.AppendEntryHeader(Ti85EntryHeader(VariableHeader(32000, 0x12, "P"))) &&
           writer.AppendData(data);
  }
  EXPECT_FALSE(fits);
  EXPECT_TRUE(writer.TooBig());
  writer.CloseWorkFile(sink);
  EXPECT_FALSE(writer.WriteGroupFile(dir.File("Huge"), sink));
  EXPECT_FALSE(std::filesystem::exists(dir.File("Huge.85G")));
  // The work file must agree with the writer's own count after the refusal: 53 bytes of front part
  // plus the data length.
  EXPECT_EQ(ReadAll(dir.File("File.tmp")).size(), 53 + writer.DataLength());
}

TEST_F(Ti85FileTest, GroupWithAnUnwritableNameFailsWithTheName) {
  Ti85GroupWriter writer(dir.File("File.tmp"));
  writer.Begin();
  ASSERT_TRUE(writer.AppendEntryHeader(Ti85EntryHeader(VariableHeader(0, 0, "A"))));
  writer.CloseWorkFile(sink);
  try {
    (void)writer.WriteGroupFile(dir.File("no/such/G"), sink);
    FAIL();
  } catch (const os::FileError& e) {
    // A file that cannot be created throws, unlike a group that is too big, which returns false.
    // The error carries the full name with the added extension.
    EXPECT_EQ(e.Path(), dir.File("no/such/G.85G"));
  }
}

std::vector<Ti85Entry> ReadEntries(const std::string& path) {
  files::ByteFile file = files::ByteFile::OpenForReading(path);
  Ti85Reader reader(file);
  std::vector<Ti85Entry> entries;
  while (auto entry = reader.Next()) entries.push_back(std::move(*entry));
  return entries;
}

TEST_F(Ti85FileTest, ReaderWalksEveryEntryOfAGroup) {
  // The nameless entry without data stands in the middle, so a reader that took an empty entry for
  // the end would lose the third. 513 is 0x0201, with different length bytes, so a swapped order
  // fails.
  const Bytes a = DataOf(10, 5), b = DataOf(0, 0), c = DataOf(513, 9);
  WriteAll(dir.File("g.85G"), Ti85FileOf(Concat({Entry(0x00, "ABC", a), Entry(0x12, "", b),
                                                 Entry(0x19, "LONGNAME", c)})));
  const auto entries = ReadEntries(dir.File("g.85G"));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].typeCode, 0x00);
  EXPECT_EQ(entries[0].name, "ABC");
  EXPECT_EQ(entries[0].data, a);
  EXPECT_EQ(entries[1].typeCode, 0x12);
  EXPECT_EQ(entries[1].name, "");
  EXPECT_TRUE(entries[1].data.empty());
  EXPECT_EQ(entries[2].name, "LONGNAME");
  EXPECT_EQ(entries[2].data, c);
}

// The checksum covers the entry's fields as they stand, so it is made to match them.
TEST_F(Ti85FileTest, ReaderTakesFilesWithWrongSignatureAndEntryLength) {
  // The entry starts at 55: n + 4 at 55, L at 57, the type at 59, n at 60, the name at 61 and the
  // second L at 62. The reader relies on the first L and on n, so the two redundant fields may
  // disagree.
  Bytes file = Ti85FileOf(Entry(0x00, "A", DataOf(10, 1)));
  std::fill(file.begin(), file.begin() + 53, 0x00);  // signature and comment
  file[55] = 0x77;  // the first entry's n + 4
  file[55 + 8] = 0x55;  // the repeated L
  // Leaves out the 55 bytes before the data section and the two of the old checksum, 19 of 76
  // bytes remaining.
  const uint16_t sum = packet::Checksum(std::span<const uint8_t>(file).subspan(55, file.size() - 57));
  file[file.size() - 2] = static_cast<uint8_t>(sum & 0xFF);
  file[file.size() - 1] = static_cast<uint8_t>(sum >> 8);
  WriteAll(dir.File("odd.85N"), file);
  const auto entries = ReadEntries(dir.File("odd.85N"));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].data, DataOf(10, 1));
}

TEST_F(Ti85FileTest, EveryTruncationEndsInFileError) {
  // 55 + 14 + 12 + 2 = 83 bytes. A cut to 69 ends right behind the first entry, where only the
  // stored data length of 26 tells that more is due.
  const Bytes whole =
      Ti85FileOf(Concat({Entry(0x00, "AB", DataOf(4, 1)), Entry(0x01, "C", DataOf(3, 2))}));
  // The data length says where the entries end, so a cut between two entries is found too, and
  // so is one inside the checksum behind them.
  for (size_t length = 0; length < whole.size(); ++length) {
    WriteAll(dir.File("t"), Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
    EXPECT_THROW(ReadEntries(dir.File("t")), os::FileError) << "length " << length;
  }
  WriteAll(dir.File("t"), whole);
  // The uncut file as a control, so the failures above come from the cuts.
  EXPECT_EQ(ReadEntries(dir.File("t")).size(), 2u);
}

// The checksum covers every byte of the data section: a byte changed anywhere in it, or in the
// checksum, is refused once the entries have been read, as the calculator refuses it.
TEST_F(Ti85FileTest, AChecksumThatDoesNotMatchTheDataSectionEndsInFileError) {
  const Bytes whole =
      Ti85FileOf(Concat({Entry(0x00, "AB", DataOf(4, 1)), Entry(0x01, "C", DataOf(3, 2))}));
  // Starts behind the front part and the length field, which the checksum does not cover.
  for (size_t at = kTi85HeaderLength; at < whole.size(); ++at) {
    Bytes file = whole;
    // Flipping one bit moves the sum by 64, never a multiple of 65536, so a single change cannot
    // cancel out.
    file[at] ^= 0x40;
    WriteAll(dir.File("c"), file);
    try {
      ReadEntries(dir.File("c"));
      ADD_FAILURE() << "byte " << at << ": taken";
    } catch (const os::FileError& error) {
      // A changed length field may make an entry run past the data section instead.
      EXPECT_THAT(error.Reason(), ::testing::AnyOf(::testing::HasSubstr("checksum"),
                                                   ::testing::HasSubstr("runs past"),
                                                   ::testing::HasSubstr("end of file")))
          << "byte " << at;
    }
  }
}

TEST_F(Ti85FileTest, AnEntryRunningPastTheDataLengthEndsInFileError) {
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  };
  // The entry is 19 bytes long and starts at 55. The name length 0xFF reaches far past it. The
  // data length at 53 is set to 13, which ends four bytes into the data, and then to 3, which ends
  // inside L.
  const Case cases[] = {
      {"L", 58, 0x01},              // 266 data bytes announced
      {"n", 60, 0xFF},
      {"D shorter", 53, 0x0D},      // one byte short of the entry
      {"D too short for a field", 53, 0x03},
  };
  for (const Case& c : cases) {
    Bytes file = Ti85FileOf(Entry(0x00, "A", DataOf(10, 1)));
    file[c.at] = c.value;
    WriteAll(dir.File("l"), file);
    EXPECT_THROW(ReadEntries(dir.File("l")), os::FileError) << c.what;
  }
}

TEST_F(Ti85FileTest, BytesBehindTheChecksumAreIgnored) {
  const Bytes file = Ti85FileOf(Entry(0x00, "A", DataOf(10, 1)));
  // The trailer 05 00 looks like the start of another entry, so the reader must stop where the
  // data length says and not at the end of the file.
  const Bytes trailers[] = {Bytes(8, 0x00), Bytes(100, 0x1A), Hex("05 00"), Hex("00")};
  for (const Bytes& trailer : trailers) {
    WriteAll(dir.File("x"), Concat({file, trailer}));
    const auto entries = ReadEntries(dir.File("x"));
    ASSERT_EQ(entries.size(), 1u) << ToHex(trailer);
    EXPECT_EQ(entries[0].name, "A");
  }
}

TEST_F(Ti85FileTest, AZeroFilledFileHoldsNoEntries) {
  WriteAll(dir.File("z.85G"), Bytes(4096, 0x00));
  // A data length of zero leaves an empty section whose sum is zero, which matches the zero
  // checksum. The remaining zeros are trailing bytes, and the signature is not checked.
  EXPECT_TRUE(ReadEntries(dir.File("z.85G")).empty());
}

}  // namespace
}  // namespace calcport::formats
