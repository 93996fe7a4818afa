// Playing packet-stream files back to a simulated calculator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/files/byte_file.h"
#include "send/send_rig.h"
#include "send/senders.h"

namespace calcport::send {
namespace {

using namespace calcport::testing;
using sim::Model;

// The three blocks of one TI-92 variable as a sending TI-92 puts them on the link.
std::vector<Bytes> Ti92Blocks(const sim::Variable& v) {
  // The header's size is the contents plus 2, for the two size bytes that lead the contents in the
  // data block, and goes low byte first. For B, 300 + 2 = 302 gives 2E 01.
  Bytes header = {static_cast<uint8_t>((v.contents.size() + 2) & 0xFF),
                  static_cast<uint8_t>((v.contents.size() + 2) >> 8), 0, 0, v.type,
                  static_cast<uint8_t>(v.name.size())};
  header.insert(header.end(), v.name.begin(), v.name.end());
  // Here the size is the bare contents length, high byte first, behind four zeros: B's 300 bytes
  // give 01 2C, the opposite order to the header.
  const Bytes data = Concat({Hex("00 00 00 00"),
                             {static_cast<uint8_t>(v.contents.size() >> 8),
                              static_cast<uint8_t>(v.contents.size() & 0xFF)},
                             v.contents});
  // The empty middle block sends nothing but still has a reply read after it. The calculator
  // answers a header twice, with its acknowledgement and then its clear-to-send, and the empty
  // block accounts for the second. The third block joins the PC's acknowledgement and the data
  // packet, because no reply comes between them.
  return {DataPacket(0x89, 0x06, header), {}, Concat({Hex("89 56 00 00"), DataPacket(0x89, 0x15, data)})};
}

Bytes Ti92Stream(const std::vector<sim::Variable>& variables) {
  std::vector<Bytes> blocks;
  for (const sim::Variable& v : variables) {
    const auto three = Ti92Blocks(v);
    blocks.insert(blocks.end(), three.begin(), three.end());
  }
  blocks.push_back(Hex("89 92 00 00"));
  return Stream(blocks);
}

void Replay(SendRig& rig, const std::string& name) {
  files::ByteFile file = files::ByteFile::OpenForReading(name);
  ReplayPacketStream(rig.pc.link, rig.pc.console, file);
}

// The sizes differ on purpose: 5 bytes fit one size byte, 300 need both, and 300 bytes of FF sum
// to 76500, past what a 16-bit checksum holds. C is empty, so its data packet carries only the six
// framing bytes.
const std::vector<sim::Variable> kThree = {Var("A", 0x12, Bytes(5, 1)), Var("B", 0x0C, Bytes(300, 0xFF)),
                                           Var("C", 0x00, {})};

TEST(ReplayPacketStream, SendsEveryBlockAndReadsOneReplyAfterEach) {
  // Acknowledgements of length 5 carry no data: a reply read by its length would leave the
  // line out of step. Two replays back to back show that nothing was left unread.
  sim::Behaviour quirky;
  quirky.shortPacketLength = 5;
  for (uint8_t type : {uint8_t{1}, uint8_t{6}}) {
    for (const sim::Behaviour& behaviour : {sim::Behaviour{}, quirky}) {
      SendRig rig(Model::Ti92, type, behaviour);
      const Bytes stream = Ti92Stream(kThree);
      WriteFile("THREE.92_", stream);
      Replay(rig, "THREE.92_");
      Replay(rig, "THREE.92_");
      ASSERT_FALSE(rig.pc.link.AbortFlag) << int{type};
      ASSERT_TRUE(rig.Done(2));
      EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
      std::vector<sim::Variable> twice = kThree;
      twice.insert(twice.end(), kThree.begin(), kThree.end());
      EXPECT_EQ(rig.Calc().Received(), twice);
      // The link carried the stored blocks, and nothing else.
      Bytes blocks;
      // Each stored block has its length in front, low byte first. A's header block is 4 + 7 + 2 =
      // 13 bytes, so the first step moves on by 15. The empty block behind it is just 00 00: it
      // adds nothing to the expected bytes and moves on by 2.
      for (size_t at = 0; at < stream.size();) {
        const size_t n = stream[at] | stream[at + 1] << 8;
        blocks.insert(blocks.end(), stream.begin() + static_cast<long>(at + 2),
                      stream.begin() + static_cast<long>(at + 2 + n));
        at += 2 + n;
      }
      EXPECT_EQ(LinkBytes(rig.Calc()), Concat({blocks, blocks}));
    }
  }
}

TEST(ReplayPacketStream, ARefusedVariableIsAcknowledgedAndItsDataBlockDropped) {
  struct Case {
    Model model;
    uint16_t refusalLength;
  };
  for (const Case& c : {Case{Model::Ti92, 5}, Case{Model::Ti92, 1}, Case{Model::Ti85, 1}}) {
    sim::Behaviour refuse;
    // Code 2 turns down this one variable and lets the transfer go on; code 1, used in the next
    // test, ends it.
    refuse.refuse["A"] = 2;
    refuse.refusalLength = c.refusalLength;
    SendRig rig(c.model, 6, refuse);
    std::vector<Bytes> blocks = Ti92Blocks(kThree[0]);
    for (const Bytes& block : Ti92Blocks(kThree[1])) blocks.push_back(block);
    blocks.push_back(Hex("89 92 00 00"));
    // The TI-85 header is size, type, name length and name. Its size is the plain contents length,
    // 05 00 and 2C 01, without the extra 2, and the data packet holds the contents with no framing
    // in front.
    if (c.model == Model::Ti85) {
      // The same blocks with the TI-85's id and layout.
      blocks = {DataPacket(0x85, 0x06, Hex("05 00 12 01 41")), {},
                Concat({Hex("85 56 00 00"), DataPacket(0x85, 0x15, kThree[0].contents)}),
                DataPacket(0x85, 0x06, Hex("2C 01 0C 01 42")), {},
                Concat({Hex("85 56 00 00"), DataPacket(0x85, 0x15, kThree[1].contents)}),
                Hex("85 92 00 00")};
    }
    WriteFile("TWO.92_", Stream(blocks));
    Replay(rig, "TWO.92_");
    ASSERT_FALSE(rig.pc.link.AbortFlag);
    ASSERT_TRUE(rig.Done());
    EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
    EXPECT_EQ(rig.Calc().Received(), std::vector<sim::Variable>{kThree[1]});
    // VAR A, ACK of the refusal, then the second variable whole and the end.
    EXPECT_THAT(Commands(rig.Calc()),
                ::testing::ElementsAre(0x06, 0x56, 0x06, 0x56, 0x15, 0x92));
  }
}

TEST(ReplayPacketStream, RefusalCodeOneEndsTheTransferWithoutTheEndBlock) {
  sim::Behaviour refuse;
  refuse.refuse["B"] = 1;
  SendRig rig(Model::Ti92, 1, refuse);
  WriteFile("THREE.92_", Ti92Stream(kThree));
  Replay(rig, "THREE.92_");
  ASSERT_FALSE(rig.pc.link.AbortFlag);
  ASSERT_TRUE(rig.Done());
  EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
  EXPECT_EQ(rig.Calc().Received(), std::vector<sim::Variable>{kThree[0]});
  // A goes whole as 06 56 15. B's header is followed only by the 56 that acknowledges the refusal.
  // C is never offered and no 92 follows, since the calculator already counts the transfer as
  // over.
  EXPECT_THAT(Commands(rig.Calc()), ::testing::ElementsAre(0x06, 0x56, 0x15, 0x06, 0x56));
}

TEST(ReplayPacketStream, TheAcknowledgementOfARefusalEchoesItsMachineId) {
  // A stored TI-82 transfer: its header carries 11 data bytes, the name in the last 8.
  sim::Behaviour refuse;
  refuse.refuse["L1"] = 1;
  SendRig rig(Model::Ti82, 6, refuse);
  WriteFile("L1.82_", Stream({DataPacket(0x82, 0x06, Hex("04 00 01 4C 31 00 00 00 00 00 00")), {},
                              Concat({Hex("82 56 00 00"), DataPacket(0x82, 0x15, Hex("01 02 03 04"))}),
                              Hex("82 92 00 00")}));
  Replay(rig, "L1.82_");
  ASSERT_FALSE(rig.pc.link.AbortFlag);
  ASSERT_TRUE(rig.Done());
  EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
  const Bytes bytes = LinkBytes(rig.Calc());
  // The header packet is 4 + 11 + 2 = 17 bytes and the acknowledgement is 4. Code 1 ends the
  // transfer, so nothing may follow them.
  ASSERT_EQ(bytes.size(), 17u + 4u);
  EXPECT_EQ(ToHex(Bytes(bytes.begin() + 17, bytes.end())), "82 56 00 00");
}

TEST(ReplayPacketStream, AnEmptyFileSendsAndReadsNothing) {
  SendRig rig(Model::Ti92, 1);
  WriteFile("EMPTY.92_", {});
  Replay(rig, "EMPTY.92_");
  EXPECT_FALSE(rig.pc.link.AbortFlag);
  // Waiting for a reply polls the keyboard, so a count of zero shows that no reply was waited for.
  EXPECT_EQ(rig.pc.terminal.Polls(), 0u);
  EXPECT_THAT(rig.Calc().Packets(), ::testing::IsEmpty());
}

TEST(ReplayPacketStream, AKeyPressStopsItAtOnce) {
  sim::Behaviour slow;
  // The long pause before the clear-to-send leaves the replay waiting for a reply when the key
  // arrives, well before it could send the next block.
  slow.ctsPause = std::chrono::milliseconds(400);
  SendRig rig(Model::Ti92, 6, slow);
  WriteFile("THREE.92_", Ti92Stream(kThree));
  std::jthread user([&] {
    Eventually([&] { return !rig.Calc().Packets().empty(); });
    rig.pc.PressKey();
  });
  Replay(rig, "THREE.92_");
  // Joined before the checks, so that the key press has surely happened by the time the flag and
  // the keyboard are read.
  user.join();
  EXPECT_TRUE(rig.pc.link.AbortFlag);
  EXPECT_TRUE(rig.pc.console.KeyPressed());  // the key is left for the error window
  // The result is ignored because the transfer was cut short. The call only waits for the
  // calculator to give up, so that its packet list no longer changes.
  rig.Done();
  EXPECT_THAT(Commands(rig.Calc()), ::testing::ElementsAre(0x06));
}

}  // namespace
}  // namespace calcport::send
