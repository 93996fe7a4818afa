// The receive exchange against the virtual calculator: what the program answers, what it shows,
// and how it ends on a key press, another model, a refused type code or an oversized packet.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "receive/receive_rig.h"

namespace calcport::testing {
namespace {

using sim::Model;
using sim::Variable;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<Bytes> Append(std::vector<Bytes> blocks, const std::vector<Bytes>& more) {
  blocks.insert(blocks.end(), more.begin(), more.end());
  return blocks;
}

TEST(ReceiveExchange, AnswersOneTi82VariableWithFourShortPackets) {
  const Variable v{"AB", 0x05, Bytes(100, 0xA5)};
  ReceiveRig rig(Model::Ti82, 1, {v});  // two-wire cable on COM1
  rig.Receive(false);
  ASSERT_FALSE(rig.link.AbortFlag);
  EXPECT_THAT(rig.PacketsFromPc(),
              ElementsAre(Bytes{0x82, 0x56, 0, 0}, Bytes{0x82, 0x09, 0, 0}, Bytes{0x82, 0x56, 0, 0},
                          Bytes{0x82, 0x56, 0, 0}));
  EXPECT_THAT(rig.Calc().Errors(), IsEmpty());
  EXPECT_THAT(rig.Files(), ElementsAre("AB.82_"));
  EXPECT_EQ(Blocks(rig.File("AB.82_")),
            Append(VariableBlocks(Model::Ti82, v), {{0x82, 0x92, 0x00, 0x00}}));
}

TEST(ReceiveExchange, DrawsItsWindowAndEchoesTi82NamesLetterByLetter) {
  ReceiveRig rig(Model::Ti82, 6, {{"AB", 0, Bytes(9, 1)}, {"CD", 0, Bytes(9, 2)}});  // Graph Link
  rig.Receive(true, "pair");
  ASSERT_FALSE(rig.link.AbortFlag);
  const terminal::TextScreen& screen = rig.console.Screen();
  EXPECT_EQ(screen.RowText(5).substr(9, 34), std::string(25, ' ') + "RECEIVING");
  EXPECT_EQ(screen.RowText(19).substr(9, 41), std::string(21, ' ') + "Press a key to Quit ");
  EXPECT_EQ(screen.At(9, 4).ch, 0xC9);   // the frame's top-left corner
  EXPECT_EQ(screen.At(70, 21).ch, 0xBC); // and its bottom-right one
  EXPECT_EQ(screen.At(9, 4).Foreground(), 14);
  EXPECT_EQ(screen.At(12, 9).Foreground(), 7);
  // The last name is shown without a line end, so the cursor stays behind it.
  EXPECT_THAT(rig.NameLines(), ElementsAre("82A", "AB", "ABC", "CD", "CD"));
  EXPECT_EQ(screen.CursorScreenRow(), 13);
  EXPECT_EQ(screen.CursorScreenColumn(), 14);
}

TEST(ReceiveExchange, AnswersTwoTi92VariablesWithSevenShortPacketsAndShowsNamesWithoutFolders) {
  const std::vector<Variable> memory = {{"main\\first", 0x0B, Bytes(30, 'x')},
                                        {"second", 0x12, Bytes(5, 7)}};
  ReceiveRig rig(Model::Ti92, 5, memory);  // two-wire cable on the parallel port
  rig.Receive(true, "two");
  ASSERT_FALSE(rig.link.AbortFlag);
  const Bytes ack = {0x89, 0x56, 0, 0}, cts = {0x89, 0x09, 0, 0};
  EXPECT_THAT(rig.PacketsFromPc(), ElementsAre(ack, cts, ack, ack, cts, ack, ack));
  EXPECT_THAT(rig.NameLines(), ElementsAre("first", "second"));
  EXPECT_THAT(rig.Calc().Errors(), IsEmpty());
}

TEST(ReceiveExchange, EndsSilentlyWhenTheFirstPacketComesFromAnotherModel) {
  for (bool group : {true, false}) {
    sim::Behaviour b;
    b.machineId = 0x84;
    ReceiveRig rig(Model::Ti85, 1, {}, b);
    rig.Receive(group, "other");
    EXPECT_FALSE(rig.link.AbortFlag) << group;
    EXPECT_THAT(rig.Files(), IsEmpty()) << group;
    EXPECT_THAT(rig.Calc().Packets(), IsEmpty()) << group;  // nothing was answered
  }
}

TEST(ReceiveExchange, AKeyBeforeTheFirstByteEndsItWithNoFileAndLeavesTheKeyPending) {
  for (bool group : {true, false}) {
    ReceiveRig rig(Model::Ti92, 1);
    rig.terminal.Push(terminal::KeyEvent::Char('q'));
    rig.Receive(group, "early");
    EXPECT_TRUE(rig.link.AbortFlag) << group;
    EXPECT_THAT(rig.Files(), IsEmpty()) << group;
    EXPECT_EQ(rig.console.ReadKey(), 'q');
  }
}

TEST(ReceiveExchange, AKeyDuringTheSecondOfThreeTi92VariablesKeepsWhatArrivedWholeBesideTheGroupFile) {
  const std::vector<Variable> memory = {{"one", 0x00, Bytes(10, 1)},
                                        {"two", 0x00, Bytes(20, 2)},
                                        {"six", 0x00, Bytes(30, 3)}};
  // The calculator falls silent 8 bytes into the second data packet. Bytes it moves per
  // variable: its header packet (15), the program's ACK and CTS (8), its ACK (4), its data
  // packet (22 for the first), the program's ACK (4).
  sim::Behaviour b;
  b.silentAfterBytes = (15 + 8 + 4 + 22 + 4) + (15 + 8 + 4) + 8;
  ReceiveRig rig(Model::Ti92, 1, memory, b);
  WriteFile(rig.directory.Path() / "cut.92_", Bytes(70, 0xEE));
  std::jthread user([&] {
    Eventually([&] { return rig.Calc().Silent(); });
    rig.terminal.Push(terminal::KeyEvent::Char('q'));
  });
  rig.Receive(true, "cut");
  user.join();
  EXPECT_TRUE(rig.link.AbortFlag);
  EXPECT_EQ(rig.File("cut.92_"), Bytes(70, 0xEE));
  // The first variable with an end block of its own: a file that can be sent back as it is.
  EXPECT_EQ(Blocks(rig.File("cut.part.92_")),
            Append(VariableBlocks(Model::Ti92, memory[0]), {{0x89, 0x92, 0x00, 0x00}}));
  EXPECT_THAT(rig.Files(), ElementsAre("cut.92_", "cut.part.92_"));
  EXPECT_THAT(rig.observer.Events(),
              ElementsAre("started one type 0 size 10", "done", "started two type 0 size 20",
                          "stored cut.part.92_",
                          "fault The group was cut short: cut.92_ was left as it was, and what "
                          "arrived of it is in cut.part.92_."));
}

TEST(ReceiveExchange, ATi85TypeCodeWithoutAFileKindIsSkippedAndTheReceiveGoesOn) {
  const std::vector<Variable> memory = {{"A", 0x00, Bytes(10, 1)},
                                        {"BAD", 21, Bytes(4, 2)},
                                        {"C", 0x00, Bytes(3, 3)}};
  ReceiveRig rig(Model::Ti85, 1, memory);
  rig.Receive(false);
  EXPECT_FALSE(rig.link.AbortFlag);
  EXPECT_THAT(rig.NameLines(),
              ElementsAre("A.85N", "BAD", "  skipped: no TI-85 file kind has type code 21", "C.85N"));
  const Bytes ack = {0x85, 0x56, 0, 0}, cts = {0x85, 0x09, 0, 0}, skip = {0x85, 0x36, 1, 0};
  EXPECT_THAT(rig.PacketsFromPc(), ElementsAre(ack, cts, ack, ack, skip, ack, cts, ack, ack));
  EXPECT_EQ(rig.Calc().Packets()[4].data, Bytes{2});  // skip this one, go on
  EXPECT_THAT(rig.Calc().Errors(), IsEmpty());
  EXPECT_THAT(rig.Files(), ElementsAre("A.85N", "C.85N"));
  EXPECT_EQ(rig.File("C.85N"), Ti85FileOf({memory[2]}));
  EXPECT_THAT(rig.observer.Events(),
              ElementsAre("started A type 0 size 10", "stored A.85N", "done", "refused 2",
                          "started C type 0 size 3", "stored C.85N", "done"));
}

TEST(ReceiveExchange, AnOversizedDataPacketEndsItBeforeAnyOfItIsRead) {
  struct Case {
    Model model;
    bool group;
    std::string file;
    size_t most;  // data bytes one packet can bring
  };
  for (const Case& c : {Case{Model::Ti92, true, "big.92_", 32758}, Case{Model::Ti85, false, "A.85N", 32766}}) {
    sim::Behaviour b;
    b.oversizeData = true;  // every data packet claims 65535 bytes
    ReceiveRig rig(c.model, 6, {}, b);
    WriteFile(rig.directory.Path() / c.file, Bytes(30, 0xEE));
    rig.terminal.PushAfterPolls(kOnlyWhenWaitedFor, terminal::KeyEvent::Char(' '));
    rig.Receive(c.group, "big");
    EXPECT_TRUE(rig.link.AbortFlag) << c.file;
    EXPECT_FALSE(rig.console.KeyPressed()) << "the notice took its key";
    const std::string notice = "announced a data packet of 65535 bytes;";
    bool shown = false;
    for (int row = 1; row <= 25; ++row)
      shown = shown || rig.console.Screen().RowText(row).find(notice) != std::string::npos;
    EXPECT_TRUE(shown) << c.file;
    // No variable arrived whole: the earlier file is as it was, and nothing is beside it.
    EXPECT_EQ(rig.File(c.file), Bytes(30, 0xEE)) << c.file;
    EXPECT_EQ(rig.Files(), std::vector<std::string>{c.file});
  }
}

}  // namespace
}  // namespace calcport::testing
