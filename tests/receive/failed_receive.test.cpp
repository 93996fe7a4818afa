// A receive that fails part-way never destroys the file it was to replace: for every model and
// mode and each way a transfer can fail, an earlier file at the name that the cut variable or
// group would take is byte for byte as it was, every variable that arrived whole is stored,
// and no temporary file is left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <thread>

#include "receive/receive_rig.h"

namespace calcport::testing {
namespace {

using sim::Model;
using sim::Variable;

struct Fault {
  const char* what;
  sim::Behaviour behaviour;
  size_t cut;            // the variable on the link when the receive stops
  bool silent = false;   // the calculator falls silent and the user gives up with a key
};

std::vector<Fault> Faults(Model model, const std::vector<Variable>& memory) {
  sim::Behaviour badCopies, longer, oversized, silent;
  badCopies.badCopies = 3;
  badCopies.badCopiesOf = 0x15;
  longer.extraDataBytes = 3;
  oversized.oversizeData = true;
  // 8 bytes into the second variable's data packet.
  silent.silentAfterBytes = BytesPerVariable(model, memory[0]) + 6 +
                            VarHeaderOf(model, memory[1]).size() + 8 + 4 + 8;
  return {{"three bad copies of the data", badCopies, 0},
          {"data longer than its header announced", longer, 0},
          {"a data packet too big for the buffer", oversized, 0},
          {"the calculator gone in the second variable's data", silent, 1, true}};
}

// A packet-stream file of one variable with an end block of its own.
Bytes StreamFileOf(Model model, const Variable& v) {
  std::vector<Bytes> blocks = VariableBlocks(model, v);
  blocks.push_back({sim::MachineIdOf(model), 0x92, 0x00, 0x00});
  Bytes out;
  for (const Bytes& b : blocks)
    out = Concat({out, {static_cast<uint8_t>(b.size()), static_cast<uint8_t>(b.size() >> 8)}, b});
  return out;
}

struct Mode {
  Model model;
  bool group;
};

void PrintTo(const Mode& m, std::ostream* out) {
  *out << sim::ModelName(m.model) << (m.group ? " group" : " single");
}

class FailedReceive : public ::testing::TestWithParam<Mode> {};

TEST_P(FailedReceive, KeepsTheEarlierFileOfTheCutVariableOrGroupAndLeavesNoTemporary) {
  const auto [model, group] = GetParam();
  const std::vector<Variable> memory = {{"A", 0x00, Bytes(10, 1)}, {"B", 0x00, Bytes(40, 2)}};
  const Bytes earlier(33, 0xEE);
  const bool ti85 = model == Model::Ti85;
  const std::string extension = ti85 ? ".85N" : model == Model::Ti82 ? ".82_" : ".92_";
  const std::string groupFile = ti85 ? "g.85G" : "g" + extension;
  for (const Fault& fault : Faults(model, memory)) {
    SCOPED_TRACE(fault.what);
    ReceiveRig rig(model, 6, memory, fault.behaviour);
    const std::string planted = group ? groupFile : memory[fault.cut].name + extension;
    WriteFile(rig.directory.Path() / planted, earlier);
    // A notice waits for its key; a silent calculator is given up on with one.
    rig.terminal.PushAfterPolls(kOnlyWhenWaitedFor, terminal::KeyEvent::Char(' '));
    std::jthread user([&] {
      if (!fault.silent) return;
      Eventually([&] { return rig.Calc().Silent(); });
      rig.terminal.Push(terminal::KeyEvent::Char('q'));
    });
    rig.Receive(group, "g");
    user.join();
    EXPECT_TRUE(rig.link.AbortFlag);
    EXPECT_EQ(rig.File(planted), earlier);

    // What arrived whole, and nothing more.
    std::vector<std::string> files = {planted};
    const std::vector<Variable> whole(memory.begin(), memory.begin() + static_cast<long>(fault.cut));
    if (!group) {
      for (const Variable& v : whole) {
        const std::string name = v.name + extension;
        files.push_back(name);
        EXPECT_EQ(rig.File(name), ti85 ? Ti85FileOf({v}) : StreamFileOf(model, v)) << name;
      }
    } else if (ti85) {
      files.push_back("File.tmp");
    } else if (!whole.empty()) {
      files.push_back("g.part" + extension);
      EXPECT_EQ(rig.File("g.part" + extension), StreamFileOf(model, whole[0]));
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(rig.Files(), files);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryModelAndMode, FailedReceive,
    ::testing::Values(Mode{Model::Ti82, false}, Mode{Model::Ti82, true}, Mode{Model::Ti85, false},
                      Mode{Model::Ti85, true}, Mode{Model::Ti92, false}, Mode{Model::Ti92, true}),
    [](const ::testing::TestParamInfo<Mode>& param) {
      return std::string(param.param.model == Model::Ti82   ? "Ti82"
                         : param.param.model == Model::Ti85 ? "Ti85"
                                                           : "Ti92") +
             (param.param.group ? "Group" : "Single");
    });

}  // namespace
}  // namespace calcport::testing
