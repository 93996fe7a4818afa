// Sending the standard files of the TI-82, TI-83 Plus, TI-86 and the TI-89 family: the header
// layout and PC id of each model on the link, a checksum error answered by the packet again,
// refusals, and a damaged file that puts nothing on the link.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/ti68k_file.h"
#include "formats/z80_file.h"
#include "packet/models.h"
#include "send/send.h"
#include "send/send_rig.h"

namespace calcport::send {
namespace {

using namespace calcport::testing;
using sim::Model;

Bytes Z80File(Model model, const std::vector<formats::Z80Variable>& variables) {
  return formats::Z80FileBytes(sim::InfoOf(model), variables).value();
}

// The last argument asks for a group file, which is wanted as soon as there is more than one
// variable.
Bytes Ti68kFile(Model model, const std::vector<formats::Ti92Variable>& variables) {
  return formats::Ti68kFileBytes(sim::InfoOf(model), variables, variables.size() > 1).value();
}

TEST(SendStandardFile, EachModelsHeaderLayoutAndIdGoOnTheLink) {
  struct Case {
    Model model;
    const char* name;
    Bytes file;
    sim::Variable received;
    const char* link;
  };
  // In the TI-82 case, 0B 00 announces 11 data bytes: size 01 00, type 00 and the name 41 padded
  // with zeros to eight. The checksum 42 00 is 01 + 41. Next come the acknowledgement 56, the data
  // packet 15 and the end 92, each led by the PC's id for the model. The TI-89's size field is 05,
  // three bytes of contents plus the two size bytes, while its data packet holds 9, with the four
  // zeros as well.
  const Case cases[] = {
      {Model::Ti82, "A.82n", Z80File(Model::Ti82, {{0x00, "A", {7}}}), Var("A", 0x00, {7}),
       "02 06 0B 00 01 00 00 41 00 00 00 00 00 00 00 42 00 "
       "02 56 00 00 02 15 01 00 07 07 00 02 92 00 00"},
      // The version and the archive flag travel in the 13-byte header.
      {Model::Ti83Plus, "P.8xp", Z80File(Model::Ti83Plus, {{0x05, "P", {1, 2}, 0, true}}),
       Var("P", 0x05, {1, 2}),
       "23 06 0D 00 02 00 05 50 00 00 00 00 00 00 00 00 80 D7 00 "
       "23 56 00 00 23 15 02 00 01 02 03 00 23 92 00 00"},
      {Model::Ti86, "AB.86p", Z80File(Model::Ti86, {{0x12, "AB", {9}}}), Var("AB", 0x12, {9}),
       "06 06 06 00 01 00 12 02 41 42 98 00 06 56 00 00 06 15 01 00 09 09 00 06 92 00 00"},
      // The contents framed as on the TI-92: four zeros and the size in front.
      {Model::Ti89, "t.89p", Ti68kFile(Model::Ti89, {{0x12, "t", {1, 2, 3}}}),
       Var("t", 0x12, {1, 2, 3}),
       "08 06 08 00 05 00 00 00 12 01 74 00 8C 00 "
       "08 56 00 00 08 15 09 00 00 00 00 00 00 03 01 02 03 09 00 08 92 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SendRig rig(c.model, 6);
    WriteFile(c.name, c.file);
    SendFile(rig.pc.link, rig.pc.console, c.name);
    ASSERT_FALSE(rig.pc.link.AbortFlag);
    ASSERT_TRUE(rig.Done());
    EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
    EXPECT_EQ(rig.Calc().Received(), std::vector<sim::Variable>{c.received});
    // This compares the whole byte sequence from the PC, so an extra, missing or reordered packet
    // fails even when the variable arrives intact.
    EXPECT_EQ(ToHex(LinkBytes(rig.Calc())), c.link);
  }
}

TEST(SendStandardFile, AChecksumErrorHasThePacketSentAgain) {
  // One model from each file family, since their files are built and laid out differently.
  for (Model model : {Model::Ti83, Model::V200}) {
    sim::Behaviour behaviour;
    // The calculator reports a single checksum error and then accepts the repeat. Exactly two
    // variables must be received, so the repeated packet may neither lose a variable nor add one.
    behaviour.checksumErrors = 1;
    SendRig rig(model, 1, behaviour);
    const bool z80 = model == Model::Ti83;
    WriteFile(z80 ? "G.83g" : "G.v2g",
              z80 ? Z80File(model, {{0x00, "A", Bytes(9, 1)}, {0x05, "P", {4, 5}}})
                  : Ti68kFile(model, {{0x00, "a", {1, 2}}, {0x12, "p", {4, 5}}}));
    SendFile(rig.pc.link, rig.pc.console, z80 ? "G.83g" : "G.v2g");
    ASSERT_FALSE(rig.pc.link.AbortFlag);
    ASSERT_TRUE(rig.Done());
    EXPECT_EQ(rig.Calc().Received().size(), 2u);
    EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
  }
}

TEST(SendStandardFile, ARefusedVariableIsSkippedOrEndsTheTransfer) {
  const std::vector<formats::Ti92Variable> group = {
      {0x00, "a", {1}}, {0x00, "b", {2}}, {0x00, "c", {3}}};
  struct Case {
    uint8_t code;
    std::vector<sim::Variable> received;
    std::vector<uint8_t> commands;
  };
  // With code 2, a gives 06 56 15, b gives 06 and the 56 that acknowledges the refusal, c gives 06
  // 56 15, and 92 closes. With code 1 the list stops right after that second 56: c is not offered
  // and no 92 is sent.
  const Case cases[] = {
      {2,
       {Var("a", 0, {1}), Var("c", 0, {3})},
       {0x06, 0x56, 0x15, 0x06, 0x56, 0x06, 0x56, 0x15, 0x92}},
      {1, {Var("a", 0, {1})}, {0x06, 0x56, 0x15, 0x06, 0x56}},
  };
  for (const Case& c : cases) {
    sim::Behaviour refuse;
    refuse.refuse["b"] = c.code;
    SendRig rig(Model::Ti92Plus, 6, refuse);
    WriteFile("G.9xg", Ti68kFile(Model::Ti92Plus, group));
    SendFile(rig.pc.link, rig.pc.console, "G.9xg");
    ASSERT_FALSE(rig.pc.link.AbortFlag) << int{c.code};
    ASSERT_TRUE(rig.Done());
    EXPECT_EQ(rig.Calc().Received(), c.received) << int{c.code};
    EXPECT_EQ(Commands(rig.Calc()), c.commands) << int{c.code};
  }
}

TEST(SendStandardFile, AnAnswerFromAMachineThatTakesNoneOfTheModelsPacketsStopsTheTransfer) {
  struct Case {
    Model model;
    const char* name;
    Bytes file;
    uint8_t answerer;
  };
  const Case cases[] = {
      {Model::Ti83Plus, "P.8xp", Z80File(Model::Ti83Plus, {{0x05, "P", {1}}}), 0x83},
      {Model::Ti89, "t.89p", Ti68kFile(Model::Ti89, {{0x12, "t", {1}}}), 0x89},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Behaviour behaviour;
    // The calculator behaves as the model in every other way but signs its replies with this id,
    // so the id alone must stop the sender.
    behaviour.machineId = c.answerer;
    SendRig rig(c.model, 6, behaviour);
    // Arranged before the send because the notice is raised inside SendFile, on this same thread,
    // and waits there for a key.
    AnswerTheNotice(rig);
    WriteFile(c.name, c.file);
    SendFile(rig.pc.link, rig.pc.console, c.name);
    // Unlike a refusal, which leaves the flag clear, this counts as an abort. The single 06 shows
    // that the sender stopped at the first answer, before any acknowledgement or data.
    EXPECT_TRUE(rig.pc.link.AbortFlag);
    EXPECT_EQ(Commands(rig.Calc()), std::vector<uint8_t>{0x06});
  }
}

TEST(SendStandardFile, ADamagedFileFailsWithNothingOnTheLink) {
  // Two entries, so that P is complete and could already have gone out if the sender sent while
  // still reading.
  Bytes file = Z80File(Model::Ti83Plus, {{0x05, "P", {1, 2}}, {0x05, "Q", {3}}});
  // Flipping one bit changes the stored value whatever it was, and leaves the file's length and
  // both entries as they were.
  file.back() ^= 1;  // the checksum of the data section, read only behind the last entry
  SendRig rig(Model::Ti83Plus, 6);
  WriteFile("G.8xg", file);
  EXPECT_THROW(SendFile(rig.pc.link, rig.pc.console, "G.8xg"), os::FileError);
  EXPECT_TRUE(rig.Calc().Packets().empty());
}

}  // namespace
}  // namespace calcport::send
