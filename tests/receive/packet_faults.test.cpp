// Damaged packets from the calculator: copies with a wrong checksum asked for again, a packet
// that stays damaged or whose length differs from its header stopping the receive with a notice,
// and nothing damaged ever stored.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "receive/receive_rig.h"

namespace calcport::testing {
namespace {

using sim::Model;
using sim::Variable;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

bool ScreenShows(const ReceiveRig& rig, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (rig.console.Screen().RowText(row).find(text) != std::string::npos) return true;
  return false;
}

std::string StreamExtension(Model model) { return model == Model::Ti82 ? ".82_" : ".92_"; }

std::string ScreenText(const ReceiveRig& rig) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += rig.console.Screen().RowText(row) + "\n";
  return text;
}

Bytes StreamFile(const std::vector<Bytes>& blocks) {
  Bytes out;
  for (const Bytes& b : blocks) out = Concat({out, {static_cast<uint8_t>(b.size()), static_cast<uint8_t>(b.size() >> 8)}, b});
  return out;
}

TEST(ReceivePacketFaults, TwoBadCopiesOfEachPacketAreAskedForAgainAndTheGoodCopyStored) {
  struct Case {
    Model model;
    uint8_t portType;
  };
  for (const Case& c : {Case{Model::Ti82, 1}, Case{Model::Ti85, 6}, Case{Model::Ti92, 5}}) {
    const Variable v{"AB", 0x00, Bytes(40, 0xC3)};
    sim::Behaviour b;
    b.badCopies = 2;  // the header and the data packet each come twice damaged
    ReceiveRig rig(c.model, c.portType, {v}, b);
    rig.Receive(false);
    const std::string model = sim::ModelName(c.model);
    ASSERT_FALSE(rig.link.AbortFlag) << model;
    const uint8_t mid = rig.Mid();
    const Bytes ack = {mid, 0x56, 0, 0}, cts = {mid, 0x09, 0, 0}, err = {mid, 0x5A, 0, 0};
    EXPECT_THAT(rig.PacketsFromPc(), ElementsAre(err, err, ack, cts, err, err, ack, ack)) << model;
    EXPECT_THAT(rig.Calc().Errors(), IsEmpty()) << model;
    if (c.model == Model::Ti85) {
      EXPECT_EQ(rig.File("AB.85N"), Ti85FileOf({v}));
    } else {
      std::vector<Bytes> blocks = VariableBlocks(c.model, v);
      blocks.push_back({mid, 0x92, 0x00, 0x00});
      EXPECT_EQ(rig.File("AB" + StreamExtension(c.model)), StreamFile(blocks)) << model;
    }
    const auto events = rig.observer.Events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.find("fault checksum error") == 0; }),
              4)
        << model;
  }
}

TEST(ReceivePacketFaults, AThirdBadCopyStopsWithANoticeNamingTheVariableAndStoresNothingOfIt) {
  const std::vector<Variable> memory = {{"first", 0x00, Bytes(12, 1)}, {"second", 0x00, Bytes(5, 2)}};
  struct Case {
    Model model;
    uint8_t spoiled;                 // the packet that keeps coming damaged
    std::string notice;
    std::vector<std::string> files;  // what stays behind, beside the earlier group file
    Bytes file;                      // the TI-85 work file
  };
  Bytes firstEntryHeader = Ti85Entries({memory[0]});
  firstEntryHeader.resize(5 + 8);  // a name of 5 characters
  const Case cases[] = {
      {Model::Ti92, 0x15, "The data of \"first\" came 3 times", {"g.92_"}, {}},
      {Model::Ti85, 0x15, "The data of \"first\" came 3 times", {"File.tmp", "g.85G"},
       Concat({Ti85Front(), firstEntryHeader})},
      {Model::Ti85, 0x06, "The variable header of \"first\" came 3 times", {"File.tmp", "g.85G"},
       Ti85Front()},
  };
  for (const Case& c : cases) {
    sim::Behaviour b;
    b.badCopies = 3;
    b.badCopiesOf = c.spoiled;
    ReceiveRig rig(c.model, 1, memory, b);
    const std::string group = c.model == Model::Ti85 ? "g.85G" : "g.92_";
    WriteFile(rig.directory.Path() / group, Bytes(30, 0xEE));
    rig.terminal.PushAfterPolls(kOnlyWhenWaitedFor, terminal::KeyEvent::Char(' '));
    rig.Receive(true, "g");
    EXPECT_TRUE(rig.link.AbortFlag) << c.notice;
    EXPECT_TRUE(ScreenShows(rig, c.notice)) << ScreenText(rig);
    EXPECT_TRUE(ScreenShows(rig, "with a checksum that does not match its data.")) << c.notice;
    EXPECT_EQ(rig.Files(), c.files) << c.notice;
    EXPECT_EQ(rig.File(group), Bytes(30, 0xEE)) << c.notice;
    if (c.model == Model::Ti85) {
      EXPECT_EQ(rig.File("File.tmp"), c.file) << c.notice;
    }
    // Two requests for another copy, and no answer to the third.
    const auto packets = rig.Calc().Packets();
    ASSERT_GE(packets.size(), 2u) << c.notice;
    EXPECT_EQ(packets.back().commandId, 0x5A) << c.notice;
    EXPECT_EQ(packets[packets.size() - 2].commandId, 0x5A) << c.notice;
  }
}

TEST(ReceivePacketFaults, DataOfAnotherLengthThanTheHeaderAnnouncedStopsTheReceive) {
  struct Case {
    Model model;
    int extra;  // bytes the data packet brings beyond what the header announced
    std::string notice;
  };
  const Case cases[] = {
      {Model::Ti85, 10, "The header of \"A\" announced 10 bytes of data,"},
      {Model::Ti92, -1, "The header of \"A\" announced 16 bytes of data,"},
      {Model::Ti82, 3, "The header of \"A\" announced 10 bytes of data,"},
  };
  for (const Case& c : cases) {
    sim::Behaviour b;
    b.extraDataBytes = c.extra;
    ReceiveRig rig(c.model, 6, {{"A", 0x00, Bytes(10, 7)}}, b);
    const std::string name = "A" + (c.model == Model::Ti85 ? std::string(".85N") : StreamExtension(c.model));
    WriteFile(rig.directory.Path() / name, Bytes(30, 0xEE));
    rig.terminal.PushAfterPolls(kOnlyWhenWaitedFor, terminal::KeyEvent::Char(' '));
    rig.Receive(false);
    EXPECT_TRUE(rig.link.AbortFlag) << c.notice;
    EXPECT_TRUE(ScreenShows(rig, c.notice)) << ScreenText(rig);
    EXPECT_TRUE(ScreenShows(rig, "Nothing of it was stored; the files keep what came")) << ScreenText(rig);
    // The data was not acknowledged: the calculator heard ACK and CTS only.
    EXPECT_EQ(rig.Calc().Packets().size(), 2u) << c.notice;
    // The earlier file of that name is as it was.
    ASSERT_THAT(rig.Files(), ElementsAre(name)) << c.notice;
    EXPECT_EQ(rig.File(name), Bytes(30, 0xEE)) << c.notice;
  }
}

TEST(ReceivePacketFaults, TheStopNoticeIsWrappedWithinItsFrameSoNoWordIsCut) {
  // A TI-92 name of full length makes the first sentence longer than the notice is wide.
  const Variable v{"abcdefgh\\abcdefgh", 0x00, Bytes(12, 1)};
  sim::Behaviour b;
  b.badCopies = 3;
  ReceiveRig rig(Model::Ti92, 1, {v}, b);
  rig.terminal.PushAfterPolls(kOnlyWhenWaitedFor, terminal::KeyEvent::Char(' '));
  rig.Receive(false);
  ASSERT_TRUE(rig.link.AbortFlag);
  // The notice's rows read as one text hold every word of the reason.
  std::string words;
  for (int row = 1; row <= 25; ++row) {
    // The notice's own frame stands at columns 12 and 69; its text is between.
    std::string line = rig.console.Screen().RowText(row).substr(11, 56);
    line.erase(0, line.find_first_not_of(' '));
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) words += (words.empty() ? "" : " ") + line;
  }
  EXPECT_NE(words.find("The variable header of \"abcdefgh\\abcdefgh\" came 3 times with a checksum "
                       "that does not match its data. Nothing of it was stored; the files keep "
                       "what came before."),
            std::string::npos)
      << words;
}

}  // namespace
}  // namespace calcport::testing
