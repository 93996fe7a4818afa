// What the senders' shared variable exchange, and the replay, tell the link's observer.
#include "send/exchange.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/byte_file.h"
#include "send/send_rig.h"
#include "send/senders.h"

namespace calcport::send {
namespace {

using namespace calcport::testing;
using sim::Model;

// Writes each event as a line, so that a whole transfer compares as one list.
class RecordingObserver : public link::TransferObserver {
 public:
  void VariableStarted(const link::VariableInfo& info) override {
    events.push_back("start " + info.name + " type " + std::to_string(info.typeCode) + " size " +
                     std::to_string(info.size));
  }
  void VariableRefused(uint8_t code) override { events.push_back("refused " + std::to_string(code)); }
  void VariableDone() override { events.push_back("done"); }

  std::vector<std::string> events;
};

TEST(VariableExchange, TellsTheObserverOfEachVariableItsRefusalAndItsEnd) {
  const std::vector<sim::Variable> group = {Var("A", 0x12, Bytes(10, 3)), Var("B", 0x12, Bytes(4, 5)),
                                            Var("C", 0x0B, Bytes(6, 6))};
  struct Case {
    Model model;
    const char* name;
    Bytes file;
  };
  auto ti92Block = [](const sim::Variable& v) {
    return Concat({Hex("89 56 00 00"),
                   DataPacket(0x89, 0x15, Concat({Hex("00 00 00 00 00"), {static_cast<uint8_t>(v.contents.size())}, v.contents}))});
  };
  auto ti92Header = [](const sim::Variable& v) {
    return DataPacket(0x89, 0x06, Concat({{static_cast<uint8_t>(v.contents.size() + 2)}, Hex("00 00 00"),
                                          {v.type, 1, static_cast<uint8_t>(v.name[0])}}));
  };
  std::vector<Bytes> blocks;
  for (const sim::Variable& v : group) {
    blocks.push_back(ti92Header(v));
    blocks.push_back({});
    blocks.push_back(ti92Block(v));
  }
  blocks.push_back(Hex("89 92 00 00"));
  const Case cases[] = {
      {Model::Ti85, "GROUP.85G", Ti85File(group)},
      {Model::Ti92, "GROUP.92G", Ti92Indexed(group)},
      {Model::Ti92, "GROUP.92_", Stream(blocks)},
  };
  for (const Case& c : cases) {
    sim::Behaviour refuse;
    refuse.refuse["B"] = 3;
    SendRig rig(c.model, 6, refuse);
    RecordingObserver observer;
    rig.pc.link.observer = &observer;
    WriteFile(c.name, c.file);
    files::ByteFile file = files::ByteFile::OpenForReading(c.name);
    switch (SendKindOf(c.name)) {
      case SendKind::kTi85: SendTi85File(rig.pc.link, rig.pc.console, file); break;
      case SendKind::kTi92Indexed:
        SendTi92File(rig.pc.link, rig.pc.console, file, formats::Ti92Layout::kIndexed);
        break;
      default: ReplayPacketStream(rig.pc.link, rig.pc.console, file); break;
    }
    ASSERT_FALSE(rig.pc.link.AbortFlag) << c.name;
    EXPECT_THAT(observer.events,
                ::testing::ElementsAre("start A type 18 size 10", "done", "start B type 18 size 4",
                                       "refused 3", "start C type 11 size 6", "done"))
        << c.name;
  }
}

}  // namespace
}  // namespace calcport::send
