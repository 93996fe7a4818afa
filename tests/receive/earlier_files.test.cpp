// A receive never destroys an earlier file: what stood at a name it writes is kept as NAME.bak
// (an older NAME.bak gives way), unless the receive is told to replace it; and a file that cannot
// be kept stops the receive before the calculator hears that the variable arrived.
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
using ::testing::Contains;
using ::testing::HasSubstr;

std::vector<std::string> KeptEvents(const std::vector<std::string>& events) {
  std::vector<std::string> kept;
  for (const std::string& e : events)
    if (e.starts_with("kept ")) kept.push_back(e);
  return kept;
}

TEST(EarlierFiles, AreKeptAsTheirWholeNameWithBakOrReplacedWhenAsked) {
  struct Case {
    const char* what;
    Model model;
    std::vector<Variable> memory;
    const char* group;  // nullptr for one file per variable
    std::vector<std::string> written;  // the names the receive gives its files
    std::vector<std::string> earlier;  // of those, the ones that stood there before
  };
  const Case cases[] = {
      {"TI-85 files of two kinds with one name", Model::Ti85,
       {{"A", 0x00, Bytes(10, 1)}, {"A", 0x12, Bytes(6, 2)}, {"B", 0x00, Bytes(10, 3)}}, nullptr,
       {"A.85N", "A.85P", "B.85N"}, {"A.85N", "A.85P"}},
      {"a TI-82 file", Model::Ti82, {{"A", 0, Bytes(9, 1)}}, nullptr, {"A.82_"}, {"A.82_"}},
      {"a TI-92 file", Model::Ti92, {{"a", 0, Bytes(11, 4)}}, nullptr, {"a.92_"}, {"a.92_"}},
      // The work file is the receive's own and is replaced.
      {"a TI-85 group", Model::Ti85, {{"A", 0, Bytes(10, 1)}}, "g", {"File.tmp", "g.85G"},
       {"g.85G"}},
      // The name it grows under may hold what a group cut short left.
      {"a TI-92 group", Model::Ti92, {{"a", 0, Bytes(11, 4)}}, "g", {"g.92_"},
       {"g.92_", "g.part.92_"}},
  };
  for (const Case& c : cases) {
    for (const files::Earlier earlier : {files::Earlier::kKept, files::Earlier::kReplaced}) {
      const bool keep = earlier == files::Earlier::kKept;
      SCOPED_TRACE(std::string(c.what) + (keep ? ", kept" : ", replaced"));
      ReceiveRig rig(c.model, 1, c.memory);
      std::map<std::string, Bytes> before;
      for (size_t i = 0; i < c.earlier.size(); ++i) {
        before[c.earlier[i]] = Bytes(5 + i, static_cast<uint8_t>(0xE0 + i));
        WriteFile(rig.directory.Path() / c.earlier[i], before[c.earlier[i]]);
      }
      // An older backup gives way to the newer one.
      WriteFile(rig.directory.Path() / (c.earlier[0] + ".bak"), Bytes(3, 0xDD));
      rig.Receive(c.group != nullptr, c.group ? c.group : "", earlier);
      ASSERT_FALSE(rig.link.AbortFlag);

      std::vector<std::string> files = c.written;
      std::vector<std::string> events;
      if (keep) {
        for (const auto& [name, bytes] : before) {
          files.push_back(name + ".bak");
          EXPECT_EQ(rig.File(name + ".bak"), bytes) << name;
          events.push_back("kept " + name + " as " + name + ".bak");
        }
      } else {
        files.push_back(c.earlier[0] + ".bak");
        EXPECT_EQ(rig.File(c.earlier[0] + ".bak"), Bytes(3, 0xDD)) << "left alone";
      }
      for (const std::string& name : c.written) {
        const auto it = before.find(name);
        if (it != before.end()) {
          EXPECT_NE(rig.File(name), it->second) << name;
        }
      }
      std::sort(files.begin(), files.end());
      files.erase(std::unique(files.begin(), files.end()), files.end());
      EXPECT_EQ(rig.Files(), files);
      std::vector<std::string> told = KeptEvents(rig.observer.Events());
      std::sort(told.begin(), told.end());
      EXPECT_EQ(told, events);
    }
  }
}

// Cut short, the group leaves its earlier group file alone and keeps the earlier file at the name
// it grows under.
TEST(EarlierFiles, AGroupCutShortKeepsTheEarlierFileAtTheNameItGrowsUnder) {
  const std::vector<Variable> memory = {{"a", 0x00, Bytes(11, 1)}, {"b", 0x00, Bytes(40, 2)}};
  sim::Behaviour silent;
  silent.silentAfterBytes = BytesPerVariable(Model::Ti92, memory[0]) + 6 +
                            VarHeaderOf(Model::Ti92, memory[1]).size() + 8 + 4 + 8;
  ReceiveRig rig(Model::Ti92, 1, memory, silent);
  WriteFile(rig.directory.Path() / "g.92_", Bytes(5, 0xE0));
  WriteFile(rig.directory.Path() / "g.part.92_", Bytes(6, 0xE1));
  std::jthread user([&] {
    Eventually([&] { return rig.Calc().Silent(); });
    rig.terminal.Push(terminal::KeyEvent::Char('q'));
  });
  rig.Receive(true, "g");
  user.join();
  EXPECT_TRUE(rig.link.AbortFlag);
  EXPECT_EQ(rig.Files(), (std::vector<std::string>{"g.92_", "g.part.92_", "g.part.92_.bak"}));
  EXPECT_EQ(rig.File("g.92_"), Bytes(5, 0xE0));
  EXPECT_EQ(rig.File("g.part.92_.bak"), Bytes(6, 0xE1));
  EXPECT_EQ(Blocks(rig.File("g.part.92_")).size(), 4u) << "the whole first variable and an end";
  EXPECT_THAT(rig.observer.Events(), Contains("kept g.part.92_ as g.part.92_.bak"));
}

// A directory at the backup's name cannot be replaced: the receive stops with the file error
// before the variable (or the group's end) is acknowledged, and the earlier file is unchanged.
// A TI-85 group file is written only after the end of transmission is acknowledged; the work file
// then holds the whole group.
TEST(EarlierFiles, OneThatCannotBeKeptStopsTheReceiveBeforeTheCalculatorHearsItArrived) {
  struct Case {
    const char* what;
    Model model;
    const char* group;
    std::string earlier;
    size_t packetsFromPc;  // ACK and CTS per variable header; the data's ACK is missing
    const char* whereItIs;
  };
  const Case cases[] = {
      {"a TI-85 file", Model::Ti85, nullptr, "A.85N", 2, "A.85N was left as it was"},
      {"a TI-82 file", Model::Ti82, nullptr, "A.82_", 2, "A.82_ was left as it was"},
      {"a TI-92 group", Model::Ti92, "g", "g.92_", 3, "the whole group is in g.part.92_"},
      {"a TI-85 group", Model::Ti85, "g", "g.85G", 4, "what arrived is in File.tmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Variable> memory = {{c.model == Model::Ti92 ? "a" : "A", 0, Bytes(9, 1)}};
    ReceiveRig rig(c.model, 1, memory);
    WriteFile(rig.directory.Path() / c.earlier, Bytes(5, 0xE0));
    std::filesystem::create_directories(rig.directory.Path() / (c.earlier + ".bak") / "inside");
    try {
      rig.Receive(c.group != nullptr, c.group ? c.group : "");
      ADD_FAILURE() << "the receive went on";
    } catch (const os::FileError& error) {
      EXPECT_EQ(error.Path(), c.earlier + ".bak");
      EXPECT_THAT(error.Reason(), HasSubstr(c.whereItIs));
    }
    EXPECT_EQ(rig.File(c.earlier), Bytes(5, 0xE0));
    EXPECT_TRUE(Eventually([&] { return rig.Calc().Packets().size() >= c.packetsFromPc; }));
    EXPECT_EQ(rig.Calc().Packets().size(), c.packetsFromPc);
  }
}

}  // namespace
}  // namespace calcport::testing
