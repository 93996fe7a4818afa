// Receiving the newer models into their standard files, against the virtual calculator: the
// window names the model and the variables as users spell them, what no variable file holds is
// skipped with a word, names are made safe and distinct, folders are kept, and a group cut short
// keeps what arrived whole beside the group file it leaves alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "receive/receive_rig.h"
#include "support/read_back.h"

namespace calcport::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using sim::Model;

const packet::ModelInfo& Info(Model model) { return sim::InfoOf(model); }

TEST(StandardFiles, TheWindowNamesTheModelAndTheSpelledNames) {
  ReceiveRig rig(Model::Ti83Plus, 1);
  rig.Receive(false);
  ASSERT_FALSE(rig.link.AbortFlag);
  // The lines follow the order of transfer, so HELLO comes last here, while Files() gives the
  // names sorted and puts HELLO second.
  EXPECT_THAT(rig.NameLines(),
              ElementsAre("TI-83 Plus/TI-84 Plus", "A.8xn", "L1.8xl", "Str1.8xs", "HELLO.8xp"));
  EXPECT_THAT(rig.Files(), ElementsAre("A.8xn", "HELLO.8xp", "L1.8xl", "Str1.8xs"));
  EXPECT_EQ(ReadBack(rig.directory.Path() / "L1.8xl", Info(Model::Ti83Plus)),
            std::vector<sim::Variable>{sim::SampleVariables(Model::Ti83Plus)[1]});
  EXPECT_THAT(rig.Calc().Errors(), IsEmpty());
}

TEST(StandardFiles, BackupsFlashObjectsAndUnknownTypesAreSkippedAndTheRestStored) {
  struct Case {
    Model model;
    uint8_t type;
    const char* word;
    bool group;
  };
  const Case cases[] = {
      {Model::Ti83, 0x13, "0x13 is a memory backup", false},
      {Model::Ti83Plus, 0x24, "0x24 is a flash object", true},
      {Model::Ti89, 0x1D, "0x1D is a memory backup", true},
      {Model::Ti86, 0x14, "0x14 is of a type code that no variable file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sim::ModelName(c.model));
    const std::vector<sim::Variable> kept = {sim::SampleVariables(c.model)[0],
                                             sim::SampleVariables(c.model)[2]};
    // The variable that cannot be stored sits between two that can, so a receive that stopped at
    // the skip would lose the last one and fail.
    ReceiveRig rig(c.model, 1, {kept[0], {"BIG", c.type, Bytes(20, 7)}, kept[1]});
    rig.Receive(c.group, "G");
    ASSERT_FALSE(rig.link.AbortFlag);
    EXPECT_THAT(rig.NameLines(), Contains(HasSubstr(c.word)));
    EXPECT_THAT(rig.observer.Events(), Contains("refused 2"));
    // The variables are gathered in the order of Files() and the comparison with kept is ordered,
    // so in single mode the two kept file names must sort in the order of transfer.
    std::vector<sim::Variable> stored;
    for (const std::string& name : rig.Files())
      for (const sim::Variable& v : ReadBack(rig.directory.Path() / name, Info(c.model)))
        stored.push_back(v);
    // A group gives one file for both kept variables, single mode one file for each; a file made
    // for the skipped one would raise the count to 2 or 3.
    EXPECT_EQ(rig.Files().size(), c.group ? 1u : 2u);
    EXPECT_EQ(stored, kept);
    EXPECT_THAT(rig.Calc().Errors(), IsEmpty());
  }
}

TEST(StandardFiles, HostileAndRepeatedNamesStayInTheDirectoryAndApart) {
  // These two share name and type and differ only in contents, so the stored variables show
  // whether one file replaced the other.
  const sim::Variable a{"A", 0x00, Bytes(10, 1)};
  const sim::Variable again{"A", 0x00, Bytes(10, 2)};
  const sim::Variable up{"../x", 0x00, Bytes(10, 3)};
  ReceiveRig rig(Model::Ti86, 1, {a, again, up});
  rig.Receive(false);
  ASSERT_FALSE(rig.link.AbortFlag);
  const std::vector<std::string> files = rig.Files();
  ASSERT_EQ(files.size(), 3u);
  std::vector<sim::Variable> stored;
  for (const std::string& name : files) {
    EXPECT_THAT(name, ::testing::EndsWith(".86n"));
    for (const sim::Variable& v : ReadBack(rig.directory.Path() / name, Info(Model::Ti86)))
      stored.push_back(v);
  }
  // The names read back are the calculator's own, ../x included: only the name of the file is
  // changed. The order is left open because it depends on the made-up file names.
  EXPECT_THAT(stored, ::testing::UnorderedElementsAre(a, again, up));
  EXPECT_THAT(rig.NameLines(), Contains(HasSubstr("stored as")));
  // Joined to the directory unchanged, ../x would land as x.86n one level up.
  EXPECT_FALSE(std::filesystem::exists(rig.directory.Path().parent_path() / "x.86n"));
}

TEST(StandardFiles, A68kFolderGoesIntoTheFile) {
  const sim::Variable x{"work\\x", 0x00, Bytes{0x01, 0x01, 0x1F}};
  for (const bool group : {false, true}) {
    ReceiveRig rig(Model::Ti89, 1, {x});
    rig.Receive(group, "G");
    ASSERT_FALSE(rig.link.AbortFlag);
    const std::string file = group ? "G.89g" : "x.89e";
    ASSERT_THAT(rig.Files(), ElementsAre(file));
    std::vector<std::string> folders;
    // The folder comes back through the third argument, apart from the variable, so work\x is
    // expected as the bare name x with the folder work.
    EXPECT_EQ(ReadBack(rig.directory.Path() / file, Info(Model::Ti89), &folders),
              (std::vector<sim::Variable>{{"x", 0x00, x.contents}}));
    EXPECT_THAT(folders, ElementsAre("work"));
    EXPECT_THAT(rig.NameLines(), Contains("work\\x"));
  }
}

TEST(StandardFiles, AGroupCutShortKeepsTheWholeVariablesAndLeavesTheGroupFile) {
  // The second variable's data packet cannot fit the packet buffer: the exchange stops there.
  const sim::Variable first = sim::SampleVariables(Model::Ti86)[0];
  ReceiveRig rig(Model::Ti86, 1, {first, {"BIG", 0x12, Bytes(40000, 1)}});
  WriteFile(rig.directory.Path() / "G.86g", Text("earlier"));
  // The key is queued before the call, since Receive does not return until the notice is closed.
  // It is held back until the program waits, so that it cannot act as a key pressed during the
  // transfer.
  rig.terminal.PushAfterPolls(kOnlyWhenWaitedFor, terminal::KeyEvent::Char(' '));  // the notice
  rig.Receive(true, "G");
  EXPECT_TRUE(rig.link.AbortFlag);
  EXPECT_THAT(rig.Files(), ElementsAre("G.86g", "G.part.86g"));
  EXPECT_EQ(rig.File("G.86g"), Text("earlier"));
  EXPECT_EQ(ReadBack(rig.directory.Path() / "G.part.86g", Info(Model::Ti86)),
            std::vector<sim::Variable>{first});
}

TEST(StandardFiles, DamagedPacketsAreAskedForAgainAndStoredWhole) {
  for (const Model model : {Model::Ti83Plus, Model::Ti89}) {
    SCOPED_TRACE(sim::ModelName(model));
    sim::Behaviour b;
    b.badCopies = 2;  // of every header and data packet
    // The empty list selects the sample memory, which the comparison with SampleVariables below
    // relies on.
    ReceiveRig rig(model, 1, {}, b);
    rig.Receive(true, "G");
    ASSERT_FALSE(rig.link.AbortFlag);
    const std::string group = std::string("G") + std::string(packet::GroupExtension(Info(model)));
    ASSERT_THAT(rig.Files(), ElementsAre(group));
    EXPECT_EQ(ReadBack(rig.directory.Path() / group, Info(model)), sim::SampleVariables(model));
    EXPECT_THAT(rig.Calc().Errors(), IsEmpty());
    // Two checksum errors for each header and each data packet.
    size_t resends = 0;
    for (const sim::SeenPacket& p : rig.Calc().Packets()) resends += p.commandId == packet::CMD_ERR;
    // One header and one data packet for each variable, each sent wrong twice, make 2 x 2 = 4
    // errors; the four TI-83 Plus samples give 16.
    EXPECT_EQ(resends, 4 * sim::SampleVariables(model).size());
  }
}

}  // namespace
}  // namespace calcport::testing
