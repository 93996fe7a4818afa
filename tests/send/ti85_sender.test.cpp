// Sending TI-85 files to a simulated TI-85.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/files/byte_file.h"
#include "platform/terminal/headless_terminal.h"
#include "send/send_rig.h"
#include "send/senders.h"

namespace calcport::send {
namespace {

using namespace calcport::testing;
using sim::Model;

// Puts the contents on disk first, because the sender reads from a ByteFile and not from memory.
// The transfer runs on the test's own thread, so whatever has to happen during it, such as a key
// press, must be arranged before this call.
void Send(SendRig& rig, const std::string& name, const Bytes& contents) {
  WriteFile(name, contents);
  files::ByteFile file = files::ByteFile::OpenForReading(name);
  SendTi85File(rig.pc.link, rig.pc.console, file);
}

// Neighbouring bytes differ, so a lost or swapped byte shows up in a comparison. The values wrap
// at 256: Counting(300) ends with 43.
Bytes Counting(size_t n) {
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

// The header 85 06 07 00 announces seven data bytes: size 0A 00, type 00, name length 03 and the
// letters 41 42 43. They sum to 10 + 3 + 65 + 66 + 67 = 211, sent low byte first as D3 00. The
// contents 0 to 9 sum to 45, hence 2D 00. The 85 56 between the two packets acknowledges the
// calculator's clearance, and 85 92 ends the transfer.
TEST(SendTi85File, SendsTheVariableAsATi85Would) {
  for (uint8_t type : {uint8_t{1}, uint8_t{5}, uint8_t{6}}) {
    SendRig rig(Model::Ti85, type);
    const sim::Variable abc = Var("ABC", 0x00, Counting(10));
    Send(rig, "ABC.85N", Ti85File({abc}));
    ASSERT_FALSE(rig.pc.link.AbortFlag) << int{type};
    ASSERT_TRUE(rig.Done());
    EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
    EXPECT_EQ(rig.Calc().Received(), std::vector<sim::Variable>{abc});
    EXPECT_EQ(ToHex(LinkBytes(rig.Calc())),
              "85 06 07 00 0A 00 00 03 41 42 43 D3 00 "
              "85 56 00 00 "
              "85 15 0A 00 00 01 02 03 04 05 06 07 08 09 2D 00 "
              "85 92 00 00")
        << int{type};
  }
}

TEST(SendTi85File, BytesBehindTheChecksumAreNotSent) {
  const sim::Variable abc = Var("ABC", 0x00, Counting(10));
  // Zero padding, XMODEM padding and two stray bytes: none of them is one more variable.
  for (const Bytes& trailer : {Bytes(8, 0x00), Bytes(128, 0x1A), Hex("05 00")}) {
    SendRig rig(Model::Ti85, 6);
    Send(rig, "ABC.85N", Concat({Ti85File({abc}), trailer}));
    ASSERT_FALSE(rig.pc.link.AbortFlag) << ToHex(trailer);
    ASSERT_TRUE(rig.Done());
    EXPECT_EQ(rig.Calc().Received(), std::vector<sim::Variable>{abc}) << ToHex(trailer);
    // A single 0x06 shows that the trailer did not become a second header.
    EXPECT_THAT(Commands(rig.Calc()), ::testing::ElementsAre(0x06, 0x56, 0x15, 0x92)) << ToHex(trailer);
  }
}

// The name is right-aligned in 14 columns: 13 spaces and Z, or 11 spaces and ABC. The second name
// has 15 characters, so the line for Z must also clear the one column that stuck out, or a stray 9
// would stay behind it.
TEST(SendTi85File, ShowsTheNameOfEachVariableWhiteOnBlue) {
  SendRig rig(Model::Ti85, 6);
  Send(rig, "GROUP.85G",
       Ti85File({Var("ABC", 0x00, Bytes(2, 1)), Var("AVERYLONGNAME99", 0x12, Bytes(3, 2)), Var("Z", 0, {})}));
  ASSERT_FALSE(rig.pc.link.AbortFlag);
  const terminal::TextScreen& screen = rig.pc.console.Screen();
  // Each line replaces the one before, a longer one included: the last variable's line stays.
  EXPECT_EQ(screen.RowTrimmed(1), "Sending : " + std::string(13, ' ') + "Z");
  EXPECT_EQ(screen.RowTrimmed(2), "");
  EXPECT_EQ(screen.At(1, 1).Foreground(), 15);
  EXPECT_EQ(screen.At(1, 1).Background(), 1);

  SendRig single(Model::Ti85, 6);
  Send(single, "ABC.85N", Ti85File({Var("ABC", 0x00, Bytes(10, 7))}));
  EXPECT_EQ(single.pc.console.Screen().RowTrimmed(1), "Sending : " + std::string(11, ' ') + "ABC");

  // A name longer than the field is written whole.
  SendRig longName(Model::Ti85, 6);
  Send(longName, "LONG.85P", Ti85File({Var("AVERYLONGNAME99", 0x12, Bytes(3, 2))}));
  EXPECT_EQ(longName.pc.console.Screen().RowTrimmed(1), "Sending : AVERYLONGNAME99");
}

TEST(SendTi85File, SendsAGroupInOneTransfer) {
  // Acknowledgements of length 5 and no data, as some TI-85s send them.
  sim::Behaviour quirky;
  quirky.shortPacketLength = 5;
  for (const sim::Behaviour& behaviour : {sim::Behaviour{}, quirky}) {
    SendRig rig(Model::Ti85, 1, behaviour);
    // LIST needs both bytes of the length field: 300 is 0x012C and goes out as 2C 01. E is empty
    // and comes last, so its packets stand directly before the end.
    const std::vector<sim::Variable> group = {Var("A", 0x00, Bytes(10, 3)), Var("LIST", 0x04, Counting(300)),
                                              Var("E", 0x00, {})};
    Send(rig, "GROUP.85G", Ti85File(group));
    ASSERT_FALSE(rig.pc.link.AbortFlag);
    ASSERT_TRUE(rig.Done());
    EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
    EXPECT_EQ(rig.Calc().Received(), group);
    EXPECT_THAT(Commands(rig.Calc()), ::testing::ElementsAre(0x06, 0x56, 0x15, 0x06, 0x56, 0x15, 0x06,
                                                             0x56, 0x15, 0x92));
    // A variable with no data has a data packet of six bytes; the end carries length 0.
    const Bytes bytes = LinkBytes(rig.Calc());
    EXPECT_EQ(ToHex(Bytes(bytes.end() - 14, bytes.end())), "85 56 00 00 85 15 00 00 00 00 85 92 00 00");
  }
}

TEST(SendTi85File, ARefusedVariableIsSkippedOrEndsTheTransfer) {
  const std::vector<sim::Variable> group = {Var("A", 0x00, Bytes(10, 3)), Var("B", 0x00, Bytes(4, 5)),
                                            Var("C", 0x00, Bytes(6, 6))};
  struct Case {
    uint8_t code;
    std::vector<sim::Variable> received;
    std::vector<uint8_t> commands;
  };
  // Codes 2 and 3 skip A: its 0x06 and 0x56 have no 0x15 behind them, and the header of B follows.
  // Code 1 stops the whole transfer after the acknowledgement, so B and C are not offered and no
  // 0x92 goes out.
  const Case cases[] = {
      {2, {group[1], group[2]}, {0x06, 0x56, 0x06, 0x56, 0x15, 0x06, 0x56, 0x15, 0x92}},
      // Memory full: the calculator may still take the smaller variables behind.
      {3, {group[1], group[2]}, {0x06, 0x56, 0x06, 0x56, 0x15, 0x06, 0x56, 0x15, 0x92}},
      {1, {}, {0x06, 0x56}},
  };
  for (const Case& c : cases) {
    sim::Behaviour refuse;
    refuse.refuse["A"] = c.code;
    SendRig rig(Model::Ti85, 6, refuse);
    Send(rig, "GROUP.85G", Ti85File(group));
    // A refusal is an answer and not a broken link, so the flag stays clear even when code 1 ends
    // the transfer.
    ASSERT_FALSE(rig.pc.link.AbortFlag) << int{c.code};
    ASSERT_TRUE(rig.Done());
    EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
    EXPECT_EQ(rig.Calc().Received(), c.received) << int{c.code};
    EXPECT_EQ(Commands(rig.Calc()), c.commands) << int{c.code};
    const Bytes bytes = LinkBytes(rig.Calc());
    // The header packet for A takes 11 bytes: four of header, five of data (size, type, name
    // length, one letter) and two of checksum. The acknowledgement of the refusal therefore starts
    // at offset 11.
    EXPECT_EQ(ToHex(Bytes(bytes.begin() + 11, bytes.begin() + 15)), "85 56 00 00");
  }
}

TEST(SendTi85File, AVariableTooLargeForOnePacketTurnsTheFileDownWithNothingSent) {
  SendRig rig(Model::Ti85, 6);
  // Must come before Send, which does not return until the notice has had its key.
  AnswerTheNotice(rig);
  // A would fit and stands before HUGE, yet no packet may go out: the sizes of the whole file have
  // to be checked before the first header is sent.
  Send(rig, "GROUP.85G",
       Ti85File({Var("A", 0x12, Bytes(10, 1)), Var("HUGE", 0x12, Bytes(32763, 2)), Var("C", 0, {})}));
  EXPECT_TRUE(rig.pc.link.AbortFlag);
  EXPECT_FALSE(rig.pc.console.KeyPressed());  // the notice took its key
  EXPECT_THAT(rig.Calc().Packets(), ::testing::IsEmpty());
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += rig.pc.console.Screen().RowTrimmed(row) + "\n";
  EXPECT_THAT(screen, ::testing::HasSubstr("\"HUGE\" holds 32763 bytes"));
  EXPECT_THAT(screen, ::testing::HasSubstr("at most 32762 bytes"));
  EXPECT_THAT(screen, ::testing::HasSubstr("Nothing was sent."));
}

// The other side of the limit tested above. With four header bytes and two checksum bytes, 32762
// bytes of contents make a packet of 32768.
TEST(SendTi85File, TheLargestVariableThatFitsOnePacketIsSent) {
  SendRig rig(Model::Ti85, 6);
  const sim::Variable fits = Var("FITS", 0x12, Bytes(32762, 1));
  Send(rig, "FITS.85P", Ti85File({fits}));
  EXPECT_FALSE(rig.pc.link.AbortFlag);
  ASSERT_TRUE(rig.Done());
  EXPECT_EQ(rig.Calc().Received(), std::vector<sim::Variable>{fits});
  EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
}

TEST(SendTi85File, AKeyPressStopsTheTransferWithNothingMoreSent) {
  sim::Behaviour slow;
  // Holds the calculator back before its clearance, which gives the other thread time to press the
  // key while the sender is still waiting.
  slow.ctsPause = std::chrono::milliseconds(400);
  for (uint8_t type : {uint8_t{1}, uint8_t{6}}) {
    SendRig rig(Model::Ti85, type, slow);
    std::jthread user([&] {
      // The first variable accounts for three packets (0x06, 0x56, 0x15), so the fourth is the
      // header of B.
      Eventually([&] { return rig.Calc().Packets().size() >= 4; });  // the second header
      rig.pc.PressKey();
    });
    Send(rig, "GROUP.85G", Ti85File({Var("A", 0, Bytes(3, 1)), Var("B", 0, Bytes(3, 2)), Var("C", 0, {})}));
    user.join();
    EXPECT_TRUE(rig.pc.link.AbortFlag) << int{type};
    // The key that stopped the transfer is left unread for whoever asks the console next.
    EXPECT_TRUE(rig.pc.console.KeyPressed()) << int{type};
    // The result is not checked, because a transfer broken off here has no end packet to complete
    // it.
    rig.Done();
    EXPECT_THAT(Commands(rig.Calc()), ::testing::ElementsAre(0x06, 0x56, 0x15, 0x06)) << int{type};
  }
}

}  // namespace
}  // namespace calcport::send
