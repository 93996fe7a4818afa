// Sending TI-92 files of both layouts to a simulated TI-92.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/files/byte_file.h"
#include "send/send_rig.h"
#include "send/senders.h"

namespace calcport::send {
namespace {

using namespace calcport::testing;
using formats::Ti92Layout;
using sim::Model;

// The layout is handed on as given and has to match the builder that made the contents:
// Ti92Indexed with kIndexed, Ti92Records with kRecord.
void Send(SendRig& rig, const std::string& name, const Bytes& contents, Ti92Layout layout) {
  WriteFile(name, contents);
  files::ByteFile file = files::ByteFile::OpenForReading(name);
  SendTi92File(rig.pc.link, rig.pc.console, file, layout);
}

// In an indexed file an entry of type 0x1F with no contents stands for a folder. It takes a place
// in the table but is not sent.
sim::Variable Folder(std::string name) { return Var(std::move(name), 0x1F, {}); }

// Both layouts must lead to the same bytes on the link. The header data is a four-byte size, type
// 12, name length 01 and 54 for T; three bytes of contents are announced as 5, and the sum 5 + 18
// + 1 + 84 = 108 gives 6C 00. The data packet has length 9: a prefix of six bytes ending in the
// size 00 03, high byte first, then the contents. Its sum is 3 + 1 + 2 + 3 = 9.
TEST(SendTi92File, SendsTheVariableAsATi92Would) {
  for (Ti92Layout layout : {Ti92Layout::kIndexed, Ti92Layout::kRecord}) {
    SendRig rig(Model::Ti92, 6);
    const sim::Variable t = Var("T", 0x12, Hex("01 02 03"));
    Send(rig, "T.92P", layout == Ti92Layout::kIndexed ? Ti92Indexed({t}) : Ti92Records({t}), layout);
    ASSERT_FALSE(rig.pc.link.AbortFlag);
    ASSERT_TRUE(rig.Done());
    EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
    EXPECT_EQ(rig.Calc().Received(), std::vector<sim::Variable>{t});
    EXPECT_EQ(ToHex(LinkBytes(rig.Calc())),
              "89 06 07 00 05 00 00 00 12 01 54 6C 00 "
              "89 56 00 00 89 15 09 00 00 00 00 00 00 03 01 02 03 09 00 "
              "89 92 00 00");
  }
}

TEST(SendTi92File, SendsEveryVariableOfAGroupInTableOrder) {
  std::vector<sim::Variable> entries;
  std::vector<sim::Variable> variables;
  for (int i = 0; i < 20; ++i) {
    // Folders land before v0, v7 and v14, so they occur at the start of the table and between
    // variables. The types given to the variables run from 0 to 19 and so stay clear of the folder
    // type 0x1F.
    if (i % 7 == 0) entries.push_back(Folder("main" + std::to_string(i)));
    sim::Variable v = Var("v" + std::to_string(i), static_cast<uint8_t>(i), Bytes(static_cast<size_t>(i * 13), static_cast<uint8_t>(i)));
    entries.push_back(v);
    variables.push_back(v);
  }
  // The folder in front shifts the table by one, so entry 6 and variable 5 are the same variable,
  // here given a name of eight characters.
  variables[5].name = entries[6].name = "EIGHTCHR";
  for (uint8_t type : {uint8_t{1}, uint8_t{6}}) {
    SendRig rig(Model::Ti92, type);
    Send(rig, "GROUP.92G", Ti92Indexed(entries), Ti92Layout::kIndexed);
    ASSERT_FALSE(rig.pc.link.AbortFlag);
    ASSERT_TRUE(rig.Done());
    EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
    EXPECT_EQ(rig.Calc().Received(), variables);
    const std::vector<uint8_t> commands = Commands(rig.Calc());
    // Header, acknowledgement and data for 20 variables plus the end make 61 packets; the three
    // folders add none.
    EXPECT_EQ(commands.size(), 20u * 3 + 1);
    EXPECT_EQ(commands.back(), 0x92);
  }
}

TEST(SendTi92File, RecordsKeepTheirTypeCodesAndOrder) {
  // In this layout 0x1F is a type like the others: the first record is sent as a variable and not
  // passed over as a folder. The second name is longer than eight characters and must arrive
  // uncut.
  const std::vector<sim::Variable> records = {Var("first", 0x1F, Bytes(4, 1)), Var("a-much-longer-name", 0x0B, {}),
                                              Var("x", 0x21, Bytes(100, 3))};
  SendRig rig(Model::Ti92, 6);
  Send(rig, "R.92@", Ti92Records(records), Ti92Layout::kRecord);
  ASSERT_FALSE(rig.pc.link.AbortFlag);
  ASSERT_TRUE(rig.Done());
  EXPECT_EQ(rig.Calc().Received(), records);
  // A variable with no contents: a data packet of length 6 holding six zero bytes.
  const auto packets = rig.Calc().Packets();
  // Three packets per variable put the data packet of the second, empty record at index 5. The
  // check guards the indexing below.
  ASSERT_GE(packets.size(), 6u);
  EXPECT_EQ(packets[5].length, 6);
  EXPECT_EQ(packets[5].data, Bytes(6, 0));
}

// A table of nothing but folders counts as empty too, and the end is still sent so that the
// calculator's transfer finishes.
TEST(SendTi92File, AFileWithNoVariableSendsOnlyTheEnd) {
  for (const Bytes& file : {Ti92Indexed({}), Ti92Indexed({Folder("main"), Folder("games")})}) {
    SendRig rig(Model::Ti92, 1);
    Send(rig, "EMPTY.92G", file, Ti92Layout::kIndexed);
    ASSERT_FALSE(rig.pc.link.AbortFlag);
    ASSERT_TRUE(rig.Done());
    EXPECT_EQ(ToHex(LinkBytes(rig.Calc())), "89 92 00 00");
    EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
  }
}

TEST(SendTi92File, ARefusedVariableIsSkippedOrEndsTheTransfer) {
  const std::vector<sim::Variable> group = {Var("a", 0x12, Bytes(10, 3)), Var("b", 0x12, Bytes(4, 5)),
                                            Var("c", 0x0B, Bytes(6, 6))};
  struct Case {
    uint8_t code;
    uint16_t length;  // the TI-92 refuses with five data bytes
    std::vector<sim::Variable> received;
    std::vector<uint8_t> commands;
  };
  // The refused variable is in the middle, so a has already arrived in each case. After codes 2
  // and 3 the lone 0x06 0x56 for b is followed by the header of c; after code 1 nothing follows,
  // not even 0x92.
  const Case cases[] = {
      {2, 5, {group[0], group[2]}, {0x06, 0x56, 0x15, 0x06, 0x56, 0x06, 0x56, 0x15, 0x92}},
      {2, 1, {group[0], group[2]}, {0x06, 0x56, 0x15, 0x06, 0x56, 0x06, 0x56, 0x15, 0x92}},
      // Memory full: the calculator may still take the smaller variables behind.
      {3, 5, {group[0], group[2]}, {0x06, 0x56, 0x15, 0x06, 0x56, 0x06, 0x56, 0x15, 0x92}},
      {1, 5, {group[0]}, {0x06, 0x56, 0x15, 0x06, 0x56}},
  };
  for (const Case& c : cases) {
    sim::Behaviour refuse;
    refuse.refuse["b"] = c.code;
    // The sender has to take in the refusal by its announced length. Bytes left over from the
    // five-byte form would be read as the start of the next reply.
    refuse.refusalLength = c.length;
    SendRig rig(Model::Ti92, 6, refuse);
    Send(rig, "GROUP.92G", Ti92Indexed(group), Ti92Layout::kIndexed);
    ASSERT_FALSE(rig.pc.link.AbortFlag) << int{c.code};
    ASSERT_TRUE(rig.Done());
    EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
    EXPECT_EQ(rig.Calc().Received(), c.received) << int{c.code};
    EXPECT_EQ(Commands(rig.Calc()), c.commands) << int{c.code};
  }
}

TEST(SendTi92File, AVariableTooLargeForOnePacketTurnsTheFileDownWithNothingSent) {
  SendRig rig(Model::Ti92, 6);
  const sim::Variable fits = Var("fits", 0x0C, Bytes(32752, 1));
  AnswerTheNotice(rig);
  // The variable that fits comes first, so an empty packet list shows that the later one was found
  // before sending began.
  Send(rig, "BIG.92@", Ti92Records({fits, Var("huge", 0x0C, Bytes(32753, 2))}), Ti92Layout::kRecord);
  EXPECT_TRUE(rig.pc.link.AbortFlag);
  EXPECT_THAT(rig.Calc().Packets(), ::testing::IsEmpty());
  std::string screen;
  // The rows are joined with line breaks, so the message may stand on any row, but each phrase
  // looked for must lie within one row.
  for (int row = 1; row <= 25; ++row) screen += rig.pc.console.Screen().RowTrimmed(row) + "\n";
  EXPECT_THAT(screen, ::testing::HasSubstr("\"huge\" holds 32753 bytes"));
  EXPECT_THAT(screen, ::testing::HasSubstr("Nothing was sent."));
}

// One byte below the size refused above. With the six-byte prefix the data packet has a length of
// 32758.
TEST(SendTi92File, TheLargestVariableThatFitsOnePacketIsSent) {
  SendRig rig(Model::Ti92, 6);
  const sim::Variable fits = Var("fits", 0x0C, Bytes(32752, 1));
  Send(rig, "BIG.92@", Ti92Records({fits}), Ti92Layout::kRecord);
  EXPECT_FALSE(rig.pc.link.AbortFlag);
  ASSERT_TRUE(rig.Done());
  EXPECT_EQ(rig.Calc().Received(), std::vector<sim::Variable>{fits});
  EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
}

TEST(SendTi92File, AKeyPressStopsTheTransferWithNothingMoreSent) {
  sim::Behaviour slow;
  slow.ctsPause = std::chrono::milliseconds(400);
  SendRig rig(Model::Ti92, 1, slow);
  std::jthread user([&] {
    // Waits for the first header, so the key falls into the pause before the first clearance.
    // Pressed earlier, it could stop the sender before anything was sent, and the single 0x06
    // expected below would be missing.
    Eventually([&] { return !rig.Calc().Packets().empty(); });
    rig.pc.PressKey();
  });
  Send(rig, "GROUP.92G", Ti92Indexed({Var("a", 0, Bytes(3, 1)), Var("b", 0, Bytes(3, 1))}), Ti92Layout::kIndexed);
  user.join();
  EXPECT_TRUE(rig.pc.link.AbortFlag);
  // The sender notices the key without consuming it.
  EXPECT_TRUE(rig.pc.console.KeyPressed());
  rig.Done();
  EXPECT_THAT(Commands(rig.Calc()), ::testing::ElementsAre(0x06));
}

}  // namespace
}  // namespace calcport::send
