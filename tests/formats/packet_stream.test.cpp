/*
 * Checks the stream file that stores packets as blocks, each behind a two-byte length with the low
 * byte first. The first tests work on single blocks through WriteStreamBlock and ReadStreamBlock:
 * round trips, cuts and sizes over the limit. ReadPacketStream then takes a whole file and checks
 * the packets inside the blocks, up to the end block. Failures arrive as os::FileError, whose
 * reason the tests compare.
 */
#include "formats/packet_stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "file_fixture.h"
#include "formats/damaged_file.h"
#include "platform/os/errors.h"

namespace calcport::formats {
namespace {

using namespace calcport::testing_files;

struct PacketStreamTest : ::testing::Test {
  TempDir dir;
  // Must stay declared after dir, since members are initialised in that order and this one calls
  // dir.File().
  std::string path = dir.File("s.92_");

  void Write(std::initializer_list<Bytes> blocks) {
    files::ByteFile file = files::ByteFile::Create(path);
    for (const Bytes& block : blocks) WriteStreamBlock(file, block);
    file.Close();
  }
  std::vector<Bytes> ReadBlocks() {
    files::ByteFile file = files::ByteFile::OpenForReading(path);
    std::vector<Bytes> blocks;
    Bytes buffer(kMaxStreamBlock);
    // The end is tested only between blocks, so a file cut at a boundary stops the loop quietly
    // while a cut inside a block makes ReadStreamBlock throw.
    while (!file.AtEnd()) {
      const size_t n = ReadStreamBlock(file, buffer);
      // The buffer is reused for the next block, so the n bytes just read are copied out.
      blocks.emplace_back(buffer.begin(), buffer.begin() + static_cast<long>(n));
    }
    return blocks;
  }
};

TEST_F(PacketStreamTest, BlocksAreStoredWithTheirLengthLowByteFirst) {
  const Bytes header = Hex("89 06 07 00 0E 00 00 00 0B 01 74 8E 00");
  const Bytes data = Hex("89 56 00 00 89 15 12 00 00 00 00 00 00 0C 00 08 20 41 42 0D 20 43 0D 20 "
                         "00 E0 34 02");
  Write({header, {}, data, Hex("89 92 00 00")});
  const Bytes file = ReadAll(path);
  // Four blocks of 13, 0, 28 and 4 bytes, each with two bytes of length: 15 + 2 + 30 + 6 = 53. The
  // empty block keeps its length field and is read back as a block of its own.
  EXPECT_EQ(file.size(), 53u);
  EXPECT_EQ(file, Concat({Hex("0D 00"), header, Hex("00 00"), Hex("1C 00"), data,
                          Hex("04 00 89 92 00 00")}));
  EXPECT_EQ(ReadBlocks(), (std::vector<Bytes>{header, {}, data, Hex("89 92 00 00")}));
}

// 256 is the smallest length that needs the high byte, so swapped or dropped length bytes show
// here.
TEST_F(PacketStreamTest, BlockOf256BytesHasTheLength0001) {
  Write({Bytes(0x100, 0x5A)});
  const Bytes file = ReadAll(path);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 2), Hex("00 01"));
  EXPECT_EQ(file.size(), 0x102u);
}

TEST_F(PacketStreamTest, EmptyFileHoldsNoBlock) {
  Write({});
  EXPECT_TRUE(ReadBlocks().empty());
}

TEST_F(PacketStreamTest, LargestBlockRoundTrips) {
  Bytes block(kMaxStreamBlock);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i);
  Write({block});
  EXPECT_EQ(ReadBlocks(), std::vector<Bytes>{block});
}

TEST_F(PacketStreamTest, EveryTruncationEndsInFileError) {
  Write({Hex("82 06 0B 00 01 02 03"), {}, Hex("82 56 00 00 82 15 01 00 07 07 00")});
  const Bytes whole = ReadAll(path);
  for (size_t length = 1; length < whole.size(); ++length) {
    // The first block takes 2 + 7 bytes and the empty one 2 more, which puts the boundaries at 9
    // and 11.
    if (length == 9 || length == 11) continue;  // cuts at block boundaries leave whole blocks
    WriteAll(path, Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
    EXPECT_THROW(ReadBlocks(), os::FileError) << "length " << length;
  }
}

TEST_F(PacketStreamTest, OversizedBlockIsRefusedWithoutWritingPastTheBuffer) {
  WriteAll(path, Concat({Hex("01 80"), Bytes(0x8001, 0x11)}));  // 32769 bytes
  // Sixteen guard bytes stand behind the part handed to the reader. The fill differs from the
  // file's 0x11, so the comparison below also shows that nothing was stored inside the permitted
  // part.
  Bytes buffer(kMaxStreamBlock + 16, 0xEE);
  files::ByteFile file = files::ByteFile::OpenForReading(path);
  try {
    ReadStreamBlock(file, std::span<uint8_t>(buffer).first(kMaxStreamBlock));
    FAIL();
  } catch (const os::FileError& e) {
    EXPECT_EQ(e.Path(), path);
    EXPECT_NE(e.Reason().find("32769"), std::string::npos) << e.Reason();
  }
  EXPECT_EQ(buffer, Bytes(kMaxStreamBlock + 16, 0xEE));

  // A smaller buffer bounds the block in the same way.
  WriteAll(path, Concat({Hex("05 00"), Bytes(5, 1)}));
  files::ByteFile small = files::ByteFile::OpenForReading(path);
  EXPECT_THROW(ReadStreamBlock(small, std::span<uint8_t>(buffer).first(4)), os::FileError);
}

TEST_F(PacketStreamTest, WritingAnOversizedBlockWritesNothing) {
  files::ByteFile file = files::ByteFile::Create(path);
  // The size is checked before the length field goes out; otherwise two stray bytes would be left
  // in the file.
  EXPECT_THROW(WriteStreamBlock(file, Bytes(kMaxStreamBlock + 1)), os::FileError);
  file.Close();
  EXPECT_TRUE(ReadAll(path).empty());
}

// A stream is checked as the calculator would check the packets it receives, before any of them
// is sent; what stands behind the end block is not read.
TEST_F(PacketStreamTest, ReadingChecksEveryPacketAsTheCalculatorWould) {
  const Bytes header = Hex("89 06 07 00 0E 00 00 00 0B 01 74 8E 00");
  // Two packets share this block: four bytes without data, then one with seven data bytes. In the
  // good stream the header block fills bytes 0 to 14 and the empty block 15 and 16; the length of
  // this block follows at 17, its first packet at 19 and the second at 23, the position named in
  // the reasons below.
  const Bytes data = Hex("89 56 00 00 89 15 07 00 00 00 00 00 00 01 41 42 00");
  const Bytes end = Hex("89 92 00 00");
  // Takes its block by value, so the shared header and data stay intact for the other cases.
  auto changed = [](Bytes block, size_t at) {
    block[at] ^= 0x01;
    return block;
  };
  // One header more than the limit, with no data blocks between, so the count itself has to stop
  // the reading.
  std::vector<Bytes> tooMany(kMaxFileVariables + 1, header);
  tooMany.push_back(end);
  struct Case {
    const char* what;
    std::vector<Bytes> blocks;
    const char* reason;  // empty: the stream is taken
  };
  const Case cases[] = {
      {"a good stream", {header, {}, data, end}, ""},
      {"a changed name byte", {changed(header, 10), {}, data, end},
       "the checksum of the packet at byte 2 does not match its data"},
      {"a changed data byte", {header, {}, changed(data, 14), end},
       "the checksum of the packet at byte 23 does not match its data"},
      {"a changed checksum", {header, {}, changed(data, 15), end}, "at byte 23 does not match"},
      {"a block cut inside its packet", {header, {}, Bytes(data.begin(), data.end() - 1), end},
       "a block ends inside a packet"},
      {"a packet of no known model", {changed(Hex("89 06 07 00 0E 00 00 00 0B 01 74 8E 00"), 0)},
       "no known model"},
      {"a data block first", {data, end}, "no variable header at the start"},
      {"the end block alone: a transfer of no variable", {end}, ""},
      {"a stream without its end block", {header, {}, data}, "the stream has no end block"},
      {"more variables than a calculator holds", tooMany, "more than 65535 variables"},
  };
  for (const Case& c : cases) {
    {
      files::ByteFile file = files::ByteFile::Create(path);
      for (const Bytes& block : c.blocks) WriteStreamBlock(file, block);
      // Read as another block, these bytes would announce a length of 0xADDE and fail, so the good
      // streams pass only if reading stops at the end block.
      if (c.blocks.back() == end) file.Write(Hex("DE AD"));  // strays behind the end block
      file.Close();
    }
    files::ByteFile file = files::ByteFile::OpenForReading(path);
    try {
      const auto blocks = ReadPacketStream(file);
      EXPECT_EQ(*c.reason, '\0') << c.what << ": taken";
      // Empty blocks and the end block are counted in the result too.
      EXPECT_EQ(blocks.size(), c.blocks.size()) << c.what;
    } catch (const os::FileError& error) {
      EXPECT_THAT(error.Reason(), ::testing::HasSubstr(c.reason)) << c.what;
      // Needed beside the match above, because an empty reason is a substring of any message and
      // would let an unexpected failure pass.
      EXPECT_NE(*c.reason, '\0') << c.what << ": " << error.Reason();
    }
  }
}

TEST(PacketStreamExtension, FollowsTheModel) {
  EXPECT_EQ(PacketStreamExtension(0x82), ".82_");
  EXPECT_EQ(PacketStreamExtension(0x85), ".85_");
  EXPECT_EQ(PacketStreamExtension(0x89), ".92_");
  // An unknown model byte yields an empty extension instead of an exception.
  EXPECT_EQ(PacketStreamExtension(0x83), "");
}

}  // namespace
}  // namespace calcport::formats
