// A receive ended by a signal (the terminal window closed, or a plain kill) in the real program,
// with calcsim at the far end of a virtual two-wire cable: every variable the calculator heard
// acknowledged is whole on disk, the earlier file of the variable or group that was cut short is
// as it was, and nothing else is left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ostream>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/calcsim_process.h"
#include "e2e/file_wait.h"
#include "e2e/pty_harness.h"
#include "receive/receive_rig.h"
#include "sim/memory_folder.h"

namespace calcport::e2e {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ReadFile;

fs::path MakeDirectory(const fs::path& in) {
  std::string pattern = (in / "calcport-e2e-XXXXXX").string();
  return fs::canonical(mkdtemp(pattern.data()));
}

Bytes StreamFile(const std::vector<Bytes>& blocks) {
  Bytes out;
  for (const Bytes& b : blocks)
    out = testing::Concat({out, {static_cast<uint8_t>(b.size()), static_cast<uint8_t>(b.size() >> 8)}, b});
  return out;
}

struct Case {
  int signal;
  sim::Model model;
  std::string calcsimModel;
  bool group;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << strsignal(c.signal) << ", " << c.calcsimModel << (c.group ? " group" : " single");
}

class ReceiveSignalE2e : public ::testing::TestWithParam<Case> {
 protected:
  fs::path scratch = MakeDirectory(fs::temp_directory_path());
  fs::path tree = MakeDirectory(scratch);
  fs::path memory = MakeDirectory(scratch);
  ~ReceiveSignalE2e() override {
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
  }

  bool FilesBecome(const std::vector<std::pair<std::string, Bytes>>& files) {
    return e2e::FilesBecome(tree, files, std::chrono::seconds(10));
  }
};

TEST_P(ReceiveSignalE2e, TwoAcknowledgedVariablesStayWholeWhenTheProgramIsEnded) {
  const Case& c = GetParam();
  if (std::string(CALCSIM_BINARY).empty()) GTEST_SKIP() << "calcsim is not built";
  const std::vector<sim::Variable> variables = {
      {"A", 0x00, Bytes(10, 0x11)}, {"B", 0x00, Bytes(300, 0x22)}, {"C", 0x00, Bytes(20, 0x33)}};
  for (const sim::Variable& v : variables) sim::WriteMemoryFile(memory, v);
  // The calculator falls silent 8 bytes into the third variable's data packet, once the second
  // variable's data has been acknowledged; the program then waits for the rest of it until the
  // signal comes.
  const size_t twoVariables = testing::BytesPerVariable(c.model, variables[0]) +
                              testing::BytesPerVariable(c.model, variables[1]) + 6 +
                              testing::VarHeaderOf(c.model, variables[2]).size() + 8 + 4 + 8;
  const std::string cable = (scratch / "cable").string();
  Calcsim calcsim({c.calcsimModel, "--wire", cable, "--dir", memory.string(), "--send-on-input",
                   "--timeout", "20000", "--silent-after", std::to_string(twoVariables)});
  ASSERT_TRUE(calcsim.Running());

  PtyOptions options;
  options.workingDirectory = tree.string();
  PtySession session(CALCPORT_BINARY, {"--com1", "wire:" + cable}, 80, 25, options);
  ASSERT_TRUE(session.WaitForText("F10")) << session.ScreenText();
  session.Send(keys::F2);
  ASSERT_TRUE(session.WaitForText("1 - to Group file")) << session.ScreenText();
  if (c.group) {
    session.Send("1");
    ASSERT_TRUE(session.WaitForText("Group Name")) << session.ScreenText();
    session.Send("GRP");
    session.Send(keys::Enter);
  } else {
    session.Send("2");
  }
  ASSERT_TRUE(session.WaitForText("RECEIVING")) << session.ScreenText();
  calcsim.StartSend();

  std::vector<std::pair<std::string, Bytes>> expected;
  const std::string extension = c.model == sim::Model::Ti85 ? ".85N" : ".92_";
  // The file that the cut gets to: the group's, or the third variable's own.
  const std::string earlier =
      c.group ? (c.model == sim::Model::Ti85 ? "GRP.85G" : "GRP.92_") : "C" + extension;
  testing::WriteFile(tree / earlier, Bytes(25, 0xEE));
  Bytes endBlock;
  if (c.group && c.model == sim::Model::Ti85) {
    // The work file holds both entries and the start of the third; the group file is written
    // only after the end.
    Bytes third = testing::Ti85Entries({variables[2]});
    third.resize(variables[2].name.size() + 8);  // its entry header: no data came
    expected = {{"File.tmp", testing::Concat({testing::Ti85Front(),
                                              testing::Ti85Entries({variables[0], variables[1]}),
                                              third})}};
  } else if (c.group) {
    // The whole variables grow under a name of their own; cut short, they get an end block.
    std::vector<Bytes> blocks = testing::VariableBlocks(c.model, variables[0]);
    for (const Bytes& b : testing::VariableBlocks(c.model, variables[1])) blocks.push_back(b);
    expected = {{"GRP.part.92_", StreamFile(blocks)}};
    endBlock = {4, 0, 0x89, 0x92, 0x00, 0x00};
  } else {
    for (size_t i = 0; i < 2; ++i) {
      if (c.model == sim::Model::Ti85) {
        expected.push_back({variables[i].name + extension, testing::Ti85FileOf({variables[i]})});
      } else {
        std::vector<Bytes> blocks = testing::VariableBlocks(c.model, variables[i]);
        blocks.push_back({0x89, 0x92, 0x00, 0x00});
        expected.push_back({variables[i].name + extension, StreamFile(blocks)});
      }
    }
  }
  ASSERT_TRUE(FilesBecome(expected)) << session.ScreenText();

  session.Signal(c.signal);
  EXPECT_NE(session.WaitExit(), -1) << "the program did not end";
  std::vector<std::string> names = {earlier};
  for (const auto& [name, bytes] : expected) {
    EXPECT_EQ(ReadFile(tree / name), testing::Concat({bytes, endBlock})) << name;
    names.push_back(name);
  }
  EXPECT_EQ(ReadFile(tree / earlier), Bytes(25, 0xEE));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tree)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(left, names) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ReceiveSignalE2e,
    ::testing::Values(Case{SIGTERM, sim::Model::Ti85, "ti85", false},
                      Case{SIGHUP, sim::Model::Ti92, "ti92", false},
                      Case{SIGTERM, sim::Model::Ti92, "ti92", true},
                      Case{SIGHUP, sim::Model::Ti92, "ti92", true},
                      Case{SIGTERM, sim::Model::Ti85, "ti85", true}),
    [](const ::testing::TestParamInfo<Case>& param) {
      return std::string(param.param.signal == SIGTERM ? "Sigterm" : "Sighup") +
             (param.param.model == sim::Model::Ti85 ? "Ti85" : "Ti92") +
             (param.param.group ? "Group" : "Single");
    });

}  // namespace
}  // namespace calcport::e2e
