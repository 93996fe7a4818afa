// Send to the newer models and the TI-82: a single-variable file and a group file of each model,
// built from the calculator's sample memory, sent to the built-in calculator and to calcsim over
// a cable file in another process; the calculator's memory folder holds the file's variables.
// And the way back: what a receive stored goes to the calculator again unchanged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "cli/cli_rig.h"
#include "formats/ti68k_file.h"
#include "formats/z80_file.h"
#include "link/link_rig.h"
#include "packet/models.h"
#include "sim/memory_folder.h"
#include "sim/model.h"

namespace calcport::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::vector<sim::Variable> Sorted(std::vector<sim::Variable> variables) {
  std::sort(variables.begin(), variables.end(), [](const sim::Variable& a, const sim::Variable& b) {
    return std::tie(a.name, a.type) < std::tie(b.name, b.type);
  });
  return variables;
}

// The bytes of a standard file of the model holding the variables.
Bytes FileOf(const packet::ModelInfo& model, const std::vector<sim::Variable>& variables,
             bool group) {
  std::optional<Bytes> bytes;
  if (model.files == packet::FileLayout::kZ80) {
    std::vector<formats::Z80Variable> entries;
    for (const sim::Variable& v : variables) entries.push_back({v.type, v.name, v.contents});
    bytes = formats::Z80FileBytes(model, entries);
  } else {
    std::vector<formats::Ti92Variable> entries;
    for (const sim::Variable& v : variables)
      entries.push_back({v.type, v.name, v.contents, "main"});
    bytes = formats::Ti68kFileBytes(model, entries, group);
  }
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(Bytes{});
}

struct ModelCase {
  const char* option;
  sim::Model model;
};

const ModelCase kCases[] = {
    {"ti82", sim::Model::Ti82}, {"ti83", sim::Model::Ti83}, {"ti83p", sim::Model::Ti83Plus},
    {"ti86", sim::Model::Ti86}, {"ti89", sim::Model::Ti89}, {"ti92p", sim::Model::Ti92Plus},
    {"v200", sim::Model::V200},
};

struct SendModels : ::testing::Test {
  ScratchDirectory scratch;
  fs::path Dir(const std::string& name) {
    fs::create_directories(scratch.Path() / name);
    return scratch.Path() / name;
  }

  // A single-variable file of the model's first sample variable and a group file of all of
  // them (its extension in upper case: letter case does not count); each with what it holds.
  std::vector<std::pair<fs::path, std::vector<sim::Variable>>> Files(const ModelCase& c) {
    const packet::ModelInfo& info = sim::InfoOf(c.model);
    const std::vector<sim::Variable> memory = sim::SampleVariables(c.model);
    const fs::path dir = Dir(std::string("files-") + c.option);
    std::string groupExtension(packet::GroupExtension(info));
    for (char& ch : groupExtension) ch = static_cast<char>(std::toupper(ch));
    const fs::path single =
        dir / ("one" + std::string(*packet::VariableExtension(info, memory[0].type)));
    const fs::path group = dir / ("ALL" + groupExtension);
    WriteAll(single.string(), FileOf(info, {memory[0]}, false));
    WriteAll(group.string(), FileOf(info, memory, true));
    return {{single, {memory[0]}}, {group, memory}};
  }
};

TEST_F(SendModels, EachModelsFilesReachTheBuiltInCalculator) {
  for (const ModelCase& c : kCases) {
    for (const auto& [file, expected] : Files(c)) {
      const std::string name = file.filename().string();
      SCOPED_TRACE(name);
      const fs::path memory = Dir("memory-" + name);
      const Outcome run =
          Calcport({"send", "--virtual", c.option, "--sim-dir", memory.string(), file.string()});
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(
          Eventually([&] { return sim::LoadMemoryFolder(memory).size() == expected.size(); }));
      EXPECT_EQ(Sorted(sim::LoadMemoryFolder(memory)), Sorted(expected));
    }
  }
}

TEST_F(SendModels, EachModelsFilesReachCalcsimOverTheCableFile) {
  for (const ModelCase& c : kCases) {
    for (const auto& [file, expected] : Files(c)) {
      const std::string name = file.filename().string();
      SCOPED_TRACE(name);
      const fs::path memory = Dir("memory-" + name);
      const std::string cable = (scratch.Path() / ("cable-" + name)).string();
      Child calcsim(CALCSIM_BINARY,
                    {c.option, "--wire", cable, "--dir", memory.string(), "--transfers", "1"},
                    scratch.Path(), "calcsim-" + name);
      Child calcport(CALCPORT_BINARY,
                     {"send", "--com1", "wire:" + cable, "--timeout", "5", file.string()},
                     scratch.Path(), "calcport-" + name);
      ASSERT_EQ(calcport.Wait(), 0) << calcport.Err();
      EXPECT_EQ(calcsim.Wait(), 0) << calcsim.Err();
      EXPECT_EQ(Sorted(sim::LoadMemoryFolder(memory)), Sorted(expected));
    }
  }
}

TEST_F(SendModels, WhatAReceiveStoredGoesBackUnchanged) {
  // One Z80 and one 68k model; one file per variable, then one group file.
  for (const ModelCase c :
       {ModelCase{"ti83p", sim::Model::Ti83Plus}, ModelCase{"ti89", sim::Model::Ti89}}) {
    for (const bool group : {false, true}) {
      const std::string name = std::string(c.option) + (group ? "-group" : "-single");
      SCOPED_TRACE(name);
      const fs::path into = Dir("into-" + name);
      std::vector<std::string> receive = {"receive", "--virtual", c.option, "--dir", into.string()};
      if (group) receive.insert(receive.end(), {"--group", "G"});
      ASSERT_EQ(Calcport(receive).status, 0);

      const fs::path memory = Dir("memory-" + name);
      std::vector<std::string> send = {"send", "--virtual", c.option, "--sim-dir", memory.string()};
      for (const auto& entry : fs::directory_iterator(into)) send.push_back(entry.path().string());
      const Outcome run = Calcport(send);
      ASSERT_EQ(run.status, 0) << run.err;
      const std::vector<sim::Variable> samples = sim::SampleVariables(c.model);
      EXPECT_TRUE(
          Eventually([&] { return sim::LoadMemoryFolder(memory).size() == samples.size(); }));
      EXPECT_EQ(Sorted(sim::LoadMemoryFolder(memory)), Sorted(samples));
      // The results name the variables as users spell them: L1 and Str1, not their tokens.
      if (c.model == sim::Model::Ti83Plus) {
        EXPECT_NE(run.out.find("L1\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("Str1\n"), std::string::npos) << run.out;
      }
    }
  }
}

}  // namespace
}  // namespace calcport::testing
