// What a receive leaves on disk, byte for byte: group and single files of each model, file names
// made from hostile variable names, a TI-85 group too long for its file, and files that cannot be
// created.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "platform/os/errors.h"
#include "receive/receive_rig.h"

namespace calcport::testing {
namespace {

using sim::Model;
using sim::Variable;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ReceiveStorage, Ti85GroupGivesTheGroupFileAndLeavesTheWorkFile) {
  ReceiveRig rig(Model::Ti85, 7);  // Graph Link on COM2, the sample memory
  // The work file is replaced whatever it held; an earlier group file is kept.
  WriteFile(rig.directory.Path() / "grp.85G", Bytes(500, 0xEE));
  WriteFile(rig.directory.Path() / "File.tmp", Bytes(900, 0xEE));
  rig.Receive(true, "grp");
  ASSERT_FALSE(rig.link.AbortFlag);
  const std::vector<Variable> samples = sim::SampleVariables(Model::Ti85);
  EXPECT_EQ(rig.File("grp.85G"), Ti85FileOf(samples));
  EXPECT_EQ(rig.File("File.tmp"), Concat({Ti85Front(), Ti85Entries(samples)}));
  EXPECT_THAT(rig.NameLines(),
              ElementsAre("A", "MSG", "PROG1", "Save All ...", "Calculate checksum ..."));
  EXPECT_THAT(rig.Files(), ElementsAre("File.tmp", "grp.85G", "grp.85G.bak"));
  EXPECT_EQ(rig.File("grp.85G.bak"), Bytes(500, 0xEE));
}

TEST(ReceiveStorage, Ti85SingleFilesAreNamedByTypeCodeAndAcceptEveryTypeInGroupMode) {
  {
    ReceiveRig rig(Model::Ti85, 1);
    rig.Receive(false);
    ASSERT_FALSE(rig.link.AbortFlag);
    const std::vector<Variable> samples = sim::SampleVariables(Model::Ti85);
    EXPECT_THAT(rig.NameLines(), ElementsAre("A.85N", "MSG.85S", "PROG1.85P"));
    EXPECT_THAT(rig.Files(), ElementsAre("A.85N", "MSG.85S", "PROG1.85P"));
    EXPECT_EQ(rig.File("A.85N"), Ti85FileOf({samples[0]}));
    EXPECT_EQ(rig.File("MSG.85S"), Ti85FileOf({samples[1]}));
    EXPECT_EQ(rig.File("PROG1.85P"), Ti85FileOf({samples[2]}));
  }
  {
    // The type table names single files only: a code it refuses is stored in a group.
    const std::vector<Variable> memory = {{"ODD", 21, Bytes(4, 2)}, {"X", 0x00, Bytes(10, 1)}};
    ReceiveRig rig(Model::Ti85, 1, memory);
    rig.Receive(true, "g");
    ASSERT_FALSE(rig.link.AbortFlag);
    EXPECT_EQ(rig.File("g.85G"), Ti85FileOf(memory));
  }
}

TEST(ReceiveStorage, Ti82SingleFilesEachEndWithTheirOwnEndBlock) {
  const std::vector<Variable> memory = {
      {"A", 0, Bytes(9, 1)}, {"LONGNAME", 4, Bytes(40, 2)}, {"Z", 1, Bytes(18, 3)}};
  ReceiveRig rig(Model::Ti82, 2, memory);  // two-wire cable on COM2
  rig.Receive(false);
  ASSERT_FALSE(rig.link.AbortFlag);
  EXPECT_THAT(rig.Files(), ElementsAre("A.82_", "LONGNAME.82_", "Z.82_"));
  for (const Variable& v : memory) {
    std::vector<Bytes> expected = VariableBlocks(Model::Ti82, v);
    expected.push_back({0x82, 0x92, 0x00, 0x00});
    EXPECT_EQ(Blocks(rig.File(v.name + ".82_")), expected) << v.name;
  }
}

TEST(ReceiveStorage, Ti92GroupFileEndsWithTheCalculatorsOwnEndBlock) {
  const std::vector<Variable> memory = {{"a", 0x00, Bytes(11, 4)}, {"main\\b", 0x12, Bytes(3, 5)}};
  ReceiveRig rig(Model::Ti92, 8, memory);  // Graph Link on COM3
  WriteFile(rig.directory.Path() / "grp.92_", Bytes(300, 0xEE));
  rig.Receive(true, "grp", files::Earlier::kReplaced);
  ASSERT_FALSE(rig.link.AbortFlag);
  std::vector<Bytes> expected = VariableBlocks(Model::Ti92, memory[0]);
  for (const Bytes& block : VariableBlocks(Model::Ti92, memory[1])) expected.push_back(block);
  expected.push_back({0x89, 0x92, 0x00, 0x00});
  EXPECT_EQ(Blocks(rig.File("grp.92_")), expected);
  EXPECT_THAT(rig.Files(), ElementsAre("grp.92_"));
  EXPECT_THAT(rig.observer.Events(),
              ElementsAre("started a type 0 size 11", "done", "started main\\b type 18 size 3", "done",
                          "stored grp.92_"));
}

TEST(ReceiveStorage, VariablesOfOneFileNameInOneTransferGetDistinctFiles) {
  struct Case {
    Model model;
    std::vector<Variable> memory;
    std::vector<std::string> files;  // one per variable, in order
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // The same name in two folders, and a name that looks like a made-up one.
      {Model::Ti92,
       {{"main\\a", 0x00, Bytes(6, 1)}, {"other\\a", 0x00, Bytes(8, 2)}, {"a~2", 0x00, Bytes(3, 3)}},
       {"a.92_", "a~2.92_", "a~2~2.92_"},
       {"a", "a", "  stored as a~2.92_", "a~2", "  stored as a~2~2.92_"}},
      {Model::Ti85,
       {{"A", 0x00, Bytes(10, 1)}, {"A", 0x00, Bytes(4, 2)}, {"A", 0x00, Bytes(2, 3)}},
       {"A.85N", "A~2.85N", "A~3.85N"},
       {"A.85N", "A~2.85N", "A~3.85N"}},
      // The empty name keeps its escape.
      {Model::Ti85,
       {{"", 0x00, Bytes(2, 1)}, {"", 0x00, Bytes(3, 2)}},
       {"%.85N", "%~2.85N"},
       {".85N", "  stored as %.85N", ".85N", "  stored as %~2.85N"}},
      // The longest file name a variable gets: the suffix takes the place of its last bytes.
      {Model::Ti92,
       {{std::string(251, 'n'), 0x00, Bytes(2, 1)}, {std::string(251, 'n'), 0x00, Bytes(3, 2)}},
       {std::string(251, 'n') + ".92_", std::string(249, 'n') + "~2.92_"},
       {}},
  };
  for (const Case& c : cases) {
    ReceiveRig rig(c.model, 1, c.memory);
    // A file from before the transfer is replaced when asked to be; the distinct names count
    // only the files of this transfer.
    WriteFile(rig.directory.Path() / c.files[0], Bytes(50, 0xEE));
    rig.Receive(false, "", files::Earlier::kReplaced);
    ASSERT_FALSE(rig.link.AbortFlag) << sim::ModelName(c.model);
    std::vector<std::string> files = c.files;
    std::sort(files.begin(), files.end());
    EXPECT_EQ(rig.Files(), files) << sim::ModelName(c.model);
    for (size_t i = 0; i < c.memory.size(); ++i) {
      if (c.model == Model::Ti85) {
        EXPECT_EQ(rig.File(c.files[i]), Ti85FileOf({c.memory[i]})) << c.files[i];
      } else {
        std::vector<Bytes> expected = VariableBlocks(c.model, c.memory[i]);
        expected.push_back({0x89, 0x92, 0x00, 0x00});
        EXPECT_EQ(Blocks(rig.File(c.files[i])), expected) << c.files[i];
      }
    }
    if (!c.lines.empty()) {
      EXPECT_EQ(rig.NameLines(), c.lines) << sim::ModelName(c.model);
    }
    const auto events = rig.observer.Events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.find("fault") == 0; }),
              static_cast<long>(c.memory.size() - 1))
        << sim::ModelName(c.model);
  }
}

TEST(ReceiveStorage, HostileVariableNamesGiveFilesInsideTheDirectory) {
  struct Case {
    Model model;
    std::vector<Variable> memory;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {Model::Ti85,
       {{"../evil", 0, Bytes(2, 1)}, {"a/b", 0, Bytes(2, 2)}, {"..", 0, Bytes(2, 3)},
        {"", 0x12, Bytes(2, 4)}, {"\x01x", 0, Bytes(2, 5)}},
       {"%.85P", "%...85N", "%01x.85N", "..%2Fevil.85N", "a%2Fb.85N"}},
      {Model::Ti92,
       {{"up/../x", 0, Bytes(2, 1)}, {"x\\..", 0, Bytes(2, 2)}, {"y\\", 0, Bytes(2, 3)}},
       {"%.92_", "%...92_", "up%2F..%2Fx.92_"}},
  };
  for (const Case& c : cases) {
    ReceiveRig rig(c.model, 1, c.memory);
    rig.Receive(false);
    ASSERT_FALSE(rig.link.AbortFlag) << sim::ModelName(c.model);
    std::vector<std::string> files = c.files;
    std::sort(files.begin(), files.end());
    EXPECT_EQ(rig.Files(), files) << sim::ModelName(c.model);
    EXPECT_FALSE(std::filesystem::exists(rig.directory.Path().parent_path() / "evil.85N"));
  }
}

TEST(ReceiveStorage, ATi85GroupTooLongForItsLengthFieldKeepsTheWorkFileAndWritesNoGroupFile) {
  // Three programs of 30000 bytes: the data section passes 65535 bytes with the third.
  const std::vector<Variable> memory = {
      {"P1", 0x12, Bytes(30000, 1)}, {"P2", 0x12, Bytes(30000, 2)}, {"P3", 0x12, Bytes(30000, 3)}};
  ReceiveRig rig(Model::Ti85, 6, memory);
  rig.terminal.PushAfterPolls(kOnlyWhenWaitedFor, terminal::KeyEvent::Char(' '));
  rig.Receive(true, "huge");
  EXPECT_TRUE(rig.link.AbortFlag);
  EXPECT_THAT(rig.Files(), ElementsAre("File.tmp"));
  EXPECT_EQ(rig.File("File.tmp"), Concat({Ti85Front(), Ti85Entries(memory)}));
  // The third variable's data got no answer.
  EXPECT_EQ(rig.Calc().Packets().size(), 8u);
}

TEST(ReceiveStorage, ATi85GroupEndedEarlyLeavesAnEarlierGroupFileOfThatNameAsItWas) {
  const Bytes earlier = Bytes(300, 0xEE);
  // By a key while the calculator has fallen silent in the second variable's data, and by the
  // program when the data section grows too long.
  {
    const std::vector<Variable> memory = {{"A", 0x00, Bytes(10, 1)}, {"B", 0x00, Bytes(40, 2)}};
    sim::Behaviour b;
    // Its first variable: header (12), the program's ACK and CTS (8), ACK (4), data (18), the
    // program's ACK (4); then 20 bytes of the second.
    b.silentAfterBytes = (12 + 8 + 4 + 18 + 4) + 20;
    ReceiveRig rig(Model::Ti85, 1, memory, b);
    WriteFile(rig.directory.Path() / "grp.85G", earlier);
    std::jthread user([&] {
      Eventually([&] { return rig.Calc().Silent(); });
      rig.terminal.Push(terminal::KeyEvent::Char('q'));
    });
    rig.Receive(true, "grp");
    user.join();
    EXPECT_TRUE(rig.link.AbortFlag);
    EXPECT_EQ(rig.File("grp.85G"), earlier);
  }
  {
    const std::vector<Variable> memory = {
        {"P1", 0x12, Bytes(30000, 1)}, {"P2", 0x12, Bytes(30000, 2)}, {"P3", 0x12, Bytes(30000, 3)}};
    ReceiveRig rig(Model::Ti85, 6, memory);
    WriteFile(rig.directory.Path() / "huge.85G", earlier);
    rig.terminal.PushAfterPolls(kOnlyWhenWaitedFor, terminal::KeyEvent::Char(' '));
    rig.Receive(true, "huge");
    EXPECT_TRUE(rig.link.AbortFlag);
    EXPECT_EQ(rig.File("huge.85G"), earlier);
    EXPECT_THAT(rig.Files(), ElementsAre("File.tmp", "huge.85G"));
  }
}

TEST(ReceiveStorage, AFileThatCannotBeCreatedStopsTheReceiveAndKeepsEarlierFiles) {
  const std::vector<Variable> memory = {{"A", 0, Bytes(9, 1)}, {"B", 0, Bytes(9, 2)}};
  {
    ReceiveRig rig(Model::Ti82, 1, memory);
    std::filesystem::create_directory(rig.directory.Path() / "B.82_");
    EXPECT_THROW(rig.Receive(false), os::FileError);
    std::vector<Bytes> expected = VariableBlocks(Model::Ti82, memory[0]);
    expected.push_back({0x82, 0x92, 0x00, 0x00});
    EXPECT_EQ(Blocks(rig.File("A.82_")), expected);
    EXPECT_EQ(rig.bus.In(0x3F8 + 4) & 3, 3) << "both lines released";
  }
  {
    ReceiveRig rig(Model::Ti82, 1, memory);
    try {
      rig.Receive(true, "missing/grp");
      ADD_FAILURE() << "no FileError";
    } catch (const os::FileError& error) {
      EXPECT_THAT(error.what(), ::testing::HasSubstr("missing/grp.82_"));
    }
    EXPECT_THAT(rig.Files(), IsEmpty());
  }
}

TEST(ReceiveStorage, EveryAcknowledgedVariableIsWholeOnDiskWhileTheReceiveStillRuns) {
  struct Case {
    Model model;
    bool group;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {Model::Ti82, false, {"A.82_", "B.82_"}},
      {Model::Ti85, false, {"A.85N", "B.85N"}},
      {Model::Ti92, false, {"A.92_", "B.92_"}},
      {Model::Ti92, true, {"g.part.92_"}},
      {Model::Ti85, true, {"File.tmp"}},
  };
  const std::vector<Variable> memory = {
      {"A", 0x00, Bytes(100, 1)}, {"B", 0x00, Bytes(3000, 2)}, {"C", 0x00, Bytes(10, 3)}};
  for (const Case& c : cases) {
    const std::string what = std::string(sim::ModelName(c.model)) + (c.group ? " group" : " single");
    sim::Behaviour b;
    // Silent once the second variable's data is acknowledged: the program waits for the next
    // header, with two variables stored.
    b.silentAfterBytes = BytesPerVariable(c.model, memory[0]) + BytesPerVariable(c.model, memory[1]);
    ReceiveRig rig(c.model, 6, memory, b);
    std::map<std::string, Bytes> seen;
    std::jthread user([&] {
      Eventually([&] { return rig.Calc().Silent(); });
      for (const std::string& name : c.files) seen[name] = rig.File(name);
      rig.terminal.Push(terminal::KeyEvent::Char('q'));
    });
    rig.Receive(c.group, "g");
    user.join();
    EXPECT_TRUE(rig.link.AbortFlag) << what;
    const uint8_t mid = rig.Mid();
    std::vector<Bytes> expected;
    for (size_t i = 0; i < c.files.size(); ++i) {
      Bytes file;
      if (c.model == Model::Ti85 && c.group) {
        file = Concat({Ti85Front(), Ti85Entries({memory[0], memory[1]})});
      } else if (c.model == Model::Ti85) {
        file = Ti85FileOf({memory[i]});
      } else {
        std::vector<Bytes> blocks = VariableBlocks(c.model, memory[i]);
        if (c.group)
          for (const Bytes& block : VariableBlocks(c.model, memory[1])) blocks.push_back(block);
        else
          blocks.push_back({mid, 0x92, 0x00, 0x00});
        for (const Bytes& block : blocks)
          file = Concat({file, {static_cast<uint8_t>(block.size()), static_cast<uint8_t>(block.size() >> 8)}, block});
      }
      // On disk before the program heard of the end, and the same once it has ended; a group
      // of calculator packets then gets an end block, so that it can be sent back.
      EXPECT_EQ(seen[c.files[i]], file) << what << " " << c.files[i];
      if (c.group && c.model != Model::Ti85) file = Concat({file, {4, 0, mid, 0x92, 0x00, 0x00}});
      EXPECT_EQ(rig.File(c.files[i]), file) << what << " " << c.files[i];
    }
    EXPECT_EQ(rig.Files(), c.files) << what << ": no group file is left by a receive cut short";
  }
}

TEST(ReceiveStorage, AGroupNameThatCannotBeUsedFailsBeforeTheCalculatorIsAnswered) {
  for (Model model : {Model::Ti85, Model::Ti92}) {
    for (const std::string& name : {std::string("nodir/grp"), std::string(253, 'g')}) {
      ReceiveRig rig(model, 1);
      WriteFile(rig.directory.Path() / "File.tmp", Bytes(9, 0xEE));
      EXPECT_THROW(rig.Receive(true, name), os::FileError) << sim::ModelName(model) << " " << name;
      EXPECT_THAT(rig.Calc().Packets(), IsEmpty()) << sim::ModelName(model) << " " << name;
      // The work file of an earlier group is left alone.
      EXPECT_THAT(rig.Files(), ElementsAre("File.tmp"));
      EXPECT_EQ(rig.File("File.tmp"), Bytes(9, 0xEE));
    }
  }
}

TEST(ReceiveStorage, TheEndOfTransmissionIsAcknowledgedInEveryModelAndMode) {
  for (Model model : {Model::Ti82, Model::Ti85, Model::Ti92}) {
    for (bool group : {false, true}) {
      ReceiveRig rig(model, 7);  // the sample memory: three variables
      rig.Receive(group, "g");
      const std::string what = std::string(sim::ModelName(model)) + (group ? " group" : " single");
      ASSERT_FALSE(rig.link.AbortFlag) << what;
      const auto packets = rig.PacketsFromPc();
      ASSERT_EQ(packets.size(), 3 * sim::SampleVariables(model).size() + 1) << what;
      EXPECT_EQ(packets.back(), (Bytes{rig.Mid(), 0x56, 0, 0})) << what;
      EXPECT_THAT(rig.Calc().Errors(), IsEmpty()) << what;
    }
  }
}

}  // namespace
}  // namespace calcport::testing
