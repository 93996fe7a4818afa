// Receive from the newer models, one file per variable and a group file, from calcsim over a
// cable file in another process and from the built-in calculator: the files are read back with
// the file readers and hold the calculator's memory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli/cli_rig.h"
#include "packet/models.h"
#include "sim/model.h"
#include "support/read_back.h"

namespace calcport::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::vector<std::string> FileNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct ModelCase {
  const char* option;
  sim::Model model;
  std::vector<std::string> files;  // of the sample memory, one per variable, in name order
  const char* group;
};

const ModelCase kCases[] = {
    {"ti83", sim::Model::Ti83, {"A.83n", "HELLO.83p", "L1.83l", "Str1.83s"}, "G.83g"},
    {"ti84p", sim::Model::Ti83Plus, {"A.8xn", "HELLO.8xp", "L1.8xl", "Str1.8xs"}, "G.8xg"},
    {"ti86", sim::Model::Ti86, {"A.86n", "LST.86l", "MSG.86s", "PROG1.86p"}, "G.86g"},
    {"ti89t", sim::Model::Ti89, {"l1.89l", "notes.89t", "prog1.89p", "s1.89s", "x.89e"}, "G.89g"},
    {"ti92p", sim::Model::Ti92Plus, {"l1.9xl", "notes.9xt", "prog1.9xp", "s1.9xs", "x.9xe"},
     "G.9xg"},
    // A Voyage 200 sends the TI-92 Plus's id: nothing on the link tells them apart.
    {"v200", sim::Model::V200, {"l1.9xl", "notes.9xt", "prog1.9xp", "s1.9xs", "x.9xe"}, "G.9xg"},
};

struct ReceiveModels : ::testing::Test {
  ScratchDirectory scratch;
  fs::path Dir(const std::string& name) {
    fs::create_directories(scratch.Path() / name);
    return scratch.Path() / name;
  }

  // Checks what a receive left in `into` against the calculator's sample memory.
  void Check(const ModelCase& c, bool group, const fs::path& into) {
    const packet::ModelInfo& info = sim::InfoOf(c.model);
    const std::vector<sim::Variable> memory = sim::SampleVariables(c.model);
    if (group) {
      ASSERT_EQ(FileNames(into), std::vector<std::string>{c.group});
      EXPECT_EQ(ReadBack(into / c.group, info), memory);
      return;
    }
    ASSERT_EQ(FileNames(into), c.files);
    std::vector<sim::Variable> stored;
    for (const std::string& name : c.files) {
      const std::vector<sim::Variable> one = ReadBack(into / name, info);
      ASSERT_EQ(one.size(), 1u) << name;
      stored.push_back(one[0]);
    }
    for (const sim::Variable& v : memory) EXPECT_THAT(stored, ::testing::Contains(v)) << v.name;
  }
};

TEST_F(ReceiveModels, EachModelFromCalcsimOverTheCableFile) {
  for (const ModelCase& c : kCases) {
    for (const bool group : {false, true}) {
      const std::string name = std::string(c.option) + (group ? "-group" : "-single");
      SCOPED_TRACE(name);
      const fs::path into = Dir("into-" + name);
      const std::string cable = (scratch.Path() / ("cable-" + name)).string();
      Child calcsim(CALCSIM_BINARY, {c.option, "--wire", cable, "--send", "--transfers", "1"},
                    scratch.Path(), "calcsim-" + name);
      std::vector<std::string> args = {"receive", "--com1", "wire:" + cable, "--dir",
                                       into.string(), "--timeout", "5"};
      if (group) args.insert(args.end(), {"--group", "G"});
      Child calcport(CALCPORT_BINARY, args, scratch.Path(), "calcport-" + name);
      ASSERT_EQ(calcport.Wait(), 0) << calcport.Err();
      EXPECT_EQ(calcsim.Wait(), 0) << calcsim.Err();
      Check(c, group, into);
    }
  }
}

TEST_F(ReceiveModels, EachModelFromTheBuiltInCalculatorKeepingEarlierFiles) {
  for (const ModelCase& c : kCases) {
    for (const bool group : {false, true}) {
      const std::string name = std::string(c.option) + (group ? "-group" : "-single");
      SCOPED_TRACE(name);
      const fs::path into = Dir("into-" + name);
      std::vector<std::string> args = {"receive", "--virtual", c.option, "--dir", into.string()};
      if (group) args.insert(args.end(), {"--group", "G"});
      const Outcome run = Calcport(args);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_THAT(run.err, HasSubstr(std::to_string(sim::SampleVariables(c.model).size()) +
                                     " variables received"));
      Check(c, group, into);
      // A second receive keeps the files of the first as NAME.bak (once for each file layout).
      if (c.model != sim::Model::Ti83Plus && c.model != sim::Model::Ti89) continue;
      const std::string first = group ? c.group : c.files[0];
      const Bytes before = ReadAll((into / first).string());
      ASSERT_EQ(Calcport(args).status, 0);
      EXPECT_EQ(ReadAll((into / (first + ".bak")).string()), before);
    }
  }
}

}  // namespace
}  // namespace calcport::testing
