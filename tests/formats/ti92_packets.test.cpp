// The packets of a sending TI-92, byte for byte, and the sizes they refuse.
#include "formats/ti92_packets.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "file_fixture.h"

namespace calcport::formats {
namespace {

using namespace calcport::testing_files;

// Hands the builder a full-size buffer and cuts it to the length returned. A refusal returns 0 and
// so shows up as an empty result.
Bytes Header(const Ti92Variable& v) {
  std::vector<uint8_t> out(packet::kPacketBufferSize);
  out.resize(BuildTi92HeaderPacket(out, v));
  return out;
}

Bytes Block(const Ti92Variable& v) {
  std::vector<uint8_t> out(packet::kPacketBufferSize);
  out.resize(BuildTi92DataBlock(out, v));
  return out;
}

TEST(Ti92Packets, AnEmptyNameGivesAHeaderOfTwelveBytes) {
  // The size field 0E 00 is the 12 bytes of contents plus 2 for the size word in front of them.
  // The checksum is 0x0E + 0x0B = 0x19.
  const Ti92Variable text{0x0B, "", Hex("00 08 20 41 42 0D 20 43 0D 20 00 E0")};
  EXPECT_EQ(Header(text), Hex("89 06 06 00 0E 00 00 00 0B 00 19 00"));
}

TEST(Ti92Packets, AreTheBytesACalculatorSends) {
  struct Case {
    const char* what;
    Ti92Variable variable;
    const char* header;
    const char* block;
  };
  // In the first block, 89 56 00 00 is the acknowledgement. The length 09 00 behind 89 15 counts
  // four zero bytes, the size word and three bytes of contents. That size word is high byte first
  // (00 03), unlike the lengths and checksums around it.
  const Case cases[] = {
      {"program T of three bytes", {0x12, "T", Hex("01 02 03")},
       "89 06 07 00 05 00 00 00 12 01 54 6C 00",
       "89 56 00 00 89 15 09 00 00 00 00 00 00 03 01 02 03 09 00"},
      {"text AB, C named t", {0x0B, "t", Hex("00 08 20 41 42 0D 20 43 0D 20 00 E0")},
       "89 06 07 00 0E 00 00 00 0B 01 74 8E 00",
       "89 56 00 00 89 15 12 00 00 00 00 00 00 0C 00 08 20 41 42 0D 20 43 0D 20 00 E0 34 02"},
      {"no contents, no name", {0x00, "", {}},
       "89 06 06 00 02 00 00 00 00 00 02 00",
       "89 56 00 00 89 15 06 00 00 00 00 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToHex(Header(c.variable)), ToHex(Hex(c.header))) << c.what;
    EXPECT_EQ(ToHex(Block(c.variable)), ToHex(Hex(c.block))) << c.what;
  }
  std::array<uint8_t, 4> end{};
  ASSERT_EQ(BuildTi92EndPacket(end), kTi92EndPacketSize);
  EXPECT_EQ(ToHex(Bytes(end.begin(), end.end())), "89 92 00 00");
}

TEST(Ti92Packets, ChecksumsWrapAndCoverOnlyThePacketData) {
  // 300 bytes of 0xFF sum to 76500, beyond 16 bits; the zero bytes and the size word 01 2C
  // count, the packet header and the acknowledgement in front do not.
  const Ti92Variable v{0x0C, "BIG", Bytes(300, 0xFF)};
  const Bytes block = Block(v);
  // 4 bytes of acknowledgement, 4 of packet header, 4 zeros, 2 of size, 300 of contents and 2 of
  // checksum.
  ASSERT_EQ(block.size(), 316u);
  uint32_t sum = 0x01 + 0x2C;
  sum += 300u * 0xFF;
  // 45 + 76500 = 76545, which wraps to 11009, or 0x2B01, stored as 01 2B.
  EXPECT_EQ(block[314] | block[315] << 8, static_cast<int>(sum % 65536));
  const Bytes header = Header(v);
  EXPECT_EQ(header[header.size() - 2] | header[header.size() - 1] << 8,
            0x2E + 0x01 + 0x0C + 3 + 'B' + 'I' + 'G');
}

TEST(Ti92Packets, TheLargestVariableFillsThePacketBufferAndNoMore) {
  std::vector<uint8_t> buffer(packet::kPacketBufferSize);
  // A data block is 16 bytes longer than its contents, so the limit must equal the buffer size
  // less 16.
  Ti92Variable v{0x0C, "X", Bytes(kTi92MaxContents, 0x5A)};
  EXPECT_EQ(BuildTi92DataBlock(buffer, v), packet::kPacketBufferSize);
  v.contents.push_back(0);
  EXPECT_EQ(BuildTi92DataBlock(buffer, v), 0u);
  // The header itself would fit, but it keeps to the same limit as the block, so a variable is
  // refused by both.
  EXPECT_EQ(BuildTi92HeaderPacket(buffer, v), 0u);

  // A buffer too small, and a name longer than its length byte, give nothing.
  const Ti92Variable small{0x0C, "AB", Bytes(10, 1)};
  // `small` needs 16 + 10 = 26 bytes for its block and 12 + 2 = 14 for its header; 25 and 13 are
  // each one short.
  std::array<uint8_t, 25> shortBuffer{};
  EXPECT_EQ(BuildTi92DataBlock(shortBuffer, small), 0u);
  EXPECT_EQ(BuildTi92HeaderPacket(std::span(shortBuffer).first(13), small), 0u);
  EXPECT_EQ(BuildTi92HeaderPacket(buffer, {0x0C, std::string(256, 'n'), {}}), 0u);
  EXPECT_EQ(BuildTi92HeaderPacket(buffer, {0x0C, std::string(255, 'n'), {}}), 267u);
}

}  // namespace
}  // namespace calcport::formats
