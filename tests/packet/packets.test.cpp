// Packet building, checksums and the per-model variable header layouts.
#include "packet/packets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace calcport::packet {
namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

Bytes Name(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(LinkPacket, ChecksumIsTheByteSumModulo65536) {
  struct Case {
    Bytes data;
    uint16_t sum;
  };
  // The rows lie around the wrap: 257 * 255 = 65535 is the largest sum that still fits, and one
  // byte more gives 65790 - 65536 = 254, or 0x00FE. For 300 bytes it is 76500 - 65536 = 10964, or
  // 0x2AD4.
  const Case cases[] = {
      {{}, 0},
      {{0x01, 0x02, 0xFF}, 0x0102},
      {Bytes(300, 0xFF), 0x2AD4},  // 76500 wraps
      {Bytes(257, 0xFF), 0xFFFF},
      {Bytes(258, 0xFF), 0x00FE},
  };
  for (const Case& c : cases) EXPECT_EQ(Checksum(c.data), c.sum) << c.data.size() << " bytes";
}

TEST(LinkPacket, DataPacketIsHeaderDataAndLittleEndianChecksum) {
  std::array<uint8_t, kPacketBufferSize> buffer{};
  const Bytes data(300, 0xFF);
  // 306 is 4 bytes of header, 300 of data and 2 of checksum. The length 300 is 0x012C, so its low
  // byte 0x2C comes first, as does the checksum's 0xD4.
  ASSERT_EQ(BuildDataPacket(buffer, MID_TI85, CMD_DATA, data), 306u);
  EXPECT_THAT(Bytes(buffer.begin(), buffer.begin() + 4), ElementsAre(0x85, 0x15, 0x2C, 0x01));
  EXPECT_EQ(buffer[304], 0xD4);
  EXPECT_EQ(buffer[305], 0x2A);

  // Without data a data packet still has its checksum, six bytes instead of a short packet's four.
  // The buffer holds 0xFF at offsets 4 and 5 from the packet before, so the zeros there must have
  // been written.
  ASSERT_EQ(BuildDataPacket(buffer, MID_TI85, CMD_DATA, {}), 6u);
  EXPECT_THAT(Bytes(buffer.begin(), buffer.begin() + 6), ElementsAre(0x85, 0x15, 0, 0, 0, 0));
}

TEST(LinkPacket, ShortPacketIsFourBytesWithLengthZero) {
  std::array<uint8_t, 8> buffer;
  // The filler shows that the two length bytes are really set to zero and that nothing after the
  // fourth byte is touched.
  buffer.fill(0xEE);
  ASSERT_EQ(BuildShortPacket(buffer, MID_TI92, CMD_EOT), 4u);
  EXPECT_THAT(buffer, ElementsAre(0x89, 0x92, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE));
}

TEST(LinkPacket, BuildersRefuseWhatDoesNotFitAndWriteNothing) {
  std::array<uint8_t, kPacketBufferSize> buffer;
  buffer.fill(0xEE);
  EXPECT_EQ(BuildDataPacket(buffer, MID_TI85, CMD_DATA, Bytes(kMaxPacketData + 1, 1)), 0u);
  // Has to be checked before the next call, which succeeds and fills the buffer to its last byte.
  EXPECT_EQ(buffer[0], 0xEE);
  EXPECT_EQ(BuildDataPacket(buffer, MID_TI85, CMD_DATA, Bytes(kMaxPacketData, 1)), kPacketBufferSize);
  // Five data bytes need 4 + 5 + 2 = 11 bytes of room, one more than the span has.
  EXPECT_EQ(FinishDataPacket(std::span(buffer).first(10), MID_TI85, CMD_DATA, 5), 0u);
  std::array<uint8_t, 3> tiny{};
  EXPECT_EQ(BuildShortPacket(tiny, MID_TI85, CMD_ACK), 0u);
  EXPECT_EQ(BuildTi85VarHeader(tiny, 1, 0, Name("A")), 0u);
  // The name's count is one byte, which cannot hold 256.
  EXPECT_EQ(BuildTi85VarHeader(buffer, 1, 0, Bytes(256, 'A')), 0u);
}

TEST(LinkPacket, FinishAroundDataAlreadyInTheBuffer) {
  // The data is put at offset 4, behind the room for the header. Finishing writes the header
  // before it and the checksum after it, here 0x01 + 0x02 + 0xFF = 0x0102, stored as 02 01.
  std::array<uint8_t, 16> buffer{};
  buffer[4] = 0x01;
  buffer[5] = 0x02;
  buffer[6] = 0xFF;
  ASSERT_EQ(FinishDataPacket(buffer, MID_TI85, CMD_DATA, 3), 9u);
  EXPECT_THAT(Bytes(buffer.begin(), buffer.begin() + 9),
              ElementsAre(0x85, 0x15, 3, 0, 0x01, 0x02, 0xFF, 0x02, 0x01));
}

TEST(LinkPacket, Ti85HeaderOfAOneCharacterNameIsFiveBytes) {
  std::array<uint8_t, kPacketBufferSize> header{};
  std::array<uint8_t, kPacketBufferSize> packet{};
  // Two bytes of size, one of type, one for the count and one letter make 5; the packet adds 6 to
  // that.
  const size_t n = BuildTi85VarHeader(header, 10, 0x00, Name("A"));
  ASSERT_EQ(n, 5u);
  EXPECT_EQ(BuildDataPacket(packet, MID_TI85, CMD_VAR, std::span(header).first(n)), 11u);
  // A real named ABC with 10 data bytes.
  const size_t abc = BuildTi85VarHeader(header, 10, 0x00, Name("ABC"));
  ASSERT_EQ(BuildDataPacket(packet, MID_TI85, CMD_VAR, std::span(header).first(abc)), 13u);
  // The checksum covers the seven header bytes carried as data, not the packet's own first four:
  // 0x0A + 0x03 + 0x41 + 0x42 + 0x43 = 0xD3.
  EXPECT_THAT(Bytes(packet.begin(), packet.begin() + 13),
              ElementsAre(0x85, 0x06, 0x07, 0x00, 0x0A, 0x00, 0x00, 0x03, 0x41, 0x42, 0x43, 0xD3, 0x00));
}

TEST(LinkPacket, Ti92SizeFieldCountsTheSizeWordAndTheContents) {
  std::array<uint8_t, 64> header{};
  // The caller passes the size of the contents alone; the builder adds the two bytes of the size
  // word, so 10 is stored as 0x0C.
  const size_t n = BuildTi92VarHeader(header, 10, 0x12, Name("T"));
  ASSERT_EQ(n, 7u);
  EXPECT_THAT(Bytes(header.begin(), header.begin() + 7), ElementsAre(0x0C, 0, 0, 0, 0x12, 1, 'T'));
  std::array<uint8_t, kTi92DataPrefixSize> prefix{};
  // Four zeros and then the size word, high byte first, unlike the little-endian size in the
  // header. Here the size is stored as passed, without the 2 added.
  ASSERT_EQ(BuildTi92DataPrefix(prefix, 10), 6u);
  EXPECT_THAT(prefix, ElementsAre(0, 0, 0, 0, 0x00, 0x0A));
  // Two different bytes make the order visible.
  ASSERT_EQ(BuildTi92DataPrefix(prefix, 0x0102), 6u);
  EXPECT_THAT(prefix, ElementsAre(0, 0, 0, 0, 0x01, 0x02));
}

TEST(LinkPacket, ParsesEachModelsHeaderAndRefusesTruncations) {
  const Bytes ti85 = {0x0A, 0x00, 0x12, 0x04, 'P', 'R', 'O', 'G'};
  const Bytes ti92 = {0x0C, 0, 0, 0, 0x0B, 0x06, 'm', 'a', 'i', 'n', '\\', 't'};
  const Bytes ti82 = {0x09, 0x00, 0x00, 'A', 'B', 0, 0, 0, 0, 0, 0};
  struct Case {
    MachineId model;
    Bytes data;
    uint32_t size;
    uint8_t type;
    std::string name;
  };
  const Case cases[] = {
      {MID_TI85, ti85, 10, 0x12, "PROG"},
      {MID_TI92, ti92, 12, 0x0B, "main\\t"},
      {MID_TI82, ti82, 9, 0x00, "AB"},
  };
  for (const Case& c : cases) {
    auto header = ParseVarHeader(c.model, c.data);
    ASSERT_TRUE(header) << std::hex << int{c.model};
    EXPECT_EQ(header->size, c.size);
    EXPECT_EQ(header->type, c.type);
    EXPECT_EQ(header->name, c.name);
    // Each shorter beginning of the header is refused, the empty one included; the full length is
    // left out because it parses.
    for (size_t cut = 0; cut < c.data.size(); ++cut)
      EXPECT_FALSE(ParseVarHeader(c.model, std::span(c.data).first(cut))) << cut;
  }
  // The same bytes parse as a TI-85 header, so it is the model that is refused here.
  EXPECT_FALSE(ParseVarHeader(0x83, ti85));
}

TEST(LinkPacket, DataIsDecidedByTheCommandAlone) {
  // The command is all that `CarriesData` is given; no packet length takes part in the answer.
  for (CommandId c : {CMD_VAR, CMD_DATA, CMD_SKIP}) EXPECT_TRUE(CarriesData(c)) << int{c};
  for (CommandId c : {CMD_ACK, CMD_CTS, CMD_EOT}) EXPECT_FALSE(CarriesData(c)) << int{c};
}

}  // namespace
}  // namespace calcport::packet
