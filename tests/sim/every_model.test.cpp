// The virtual calculator as each of the newer models: the ids, header layouts and data packets
// of its model, its sample memory with token names, resend on a checksum error, the TI-89
// family's stop when the receiver is out of memory, and its memory folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "link/link_rig.h"
#include "link/transport.h"
#include "packet/models.h"
#include "packet/packets.h"
#include "sim/calculator.h"
#include "sim/memory_folder.h"
#include "sim/sim_rig.h"

namespace calcport::sim {
namespace {

using namespace std::chrono_literals;
using namespace calcport::link;
using namespace calcport::packet;
using testing::TempPath;
using Bytes = std::vector<uint8_t>;

// The program on COM1 with the two-wire cable.
struct Rig : VirtualRig {
  explicit Rig(Model model, Behaviour behaviour = {},
               std::optional<std::filesystem::path> folder = std::nullopt)
      : VirtualRig(model, 1, std::move(behaviour), std::move(folder)) {}
};

constexpr Model kNewModels[] = {Model::Ti83, Model::Ti83Plus, Model::Ti86,
                                Model::Ti89, Model::Ti92Plus, Model::V200};

// The header data a calculator of the model sends, built from the table's layout.
Bytes HeaderFor(Model model, const Variable& v) {
  std::array<uint8_t, 300> out{};
  VarHeaderFields fields;
  fields.size = static_cast<uint32_t>(v.contents.size() + (Is68k(model) ? 2 : 0));
  fields.type = v.type;
  fields.name = {reinterpret_cast<const uint8_t*>(v.name.data()), v.name.size()};
  const size_t n = BuildVarHeader(InfoOf(model).header, out, fields);
  return Bytes(out.begin(), out.begin() + static_cast<long>(n));
}

Bytes DataFor(Model model, const Variable& v) {
  Bytes data;
  if (Is68k(model)) {
    data.resize(kTi92DataPrefixSize);
    BuildTi92DataPrefix(data, static_cast<uint16_t>(v.contents.size()));
  }
  data.insert(data.end(), v.contents.begin(), v.contents.end());
  return data;
}

// The program sending with machine id `mid`; the calculator's replies.
std::vector<LinkPacket> PcSends(Link& link, uint8_t mid, const std::vector<Bytes>& headers,
                                const std::vector<Bytes>& data) {
  std::vector<LinkPacket> replies;
  for (size_t i = 0; i < headers.size(); ++i) {
    SendPacket(link, mid, CMD_VAR, headers[i]);
    replies.push_back(Header(link));
    replies.push_back(Header(link));
    SendHeader(link, mid, CMD_ACK, 0);
    SendPacket(link, mid, CMD_DATA, data[i]);
    replies.push_back(Header(link));
  }
  SendHeader(link, mid, CMD_EOT, 0);
  replies.push_back(Header(link));
  return replies;
}

TEST(EveryModel, SendsItsSamplesInItsLayoutAndSendsAgainOnAChecksumError) {
  for (Model model : kNewModels) {
    SCOPED_TRACE(ModelName(model));
    Rig rig(model);
    const Received r = PcReceives(rig.pc.link, 1);
    ASSERT_FALSE(rig.pc.link.AbortFlag);
    EXPECT_EQ(r.mid, InfoOf(model).calculatorId);
    const std::vector<Variable> samples = SampleVariables(model);
    ASSERT_GE(samples.size(), 4u);
    ASSERT_EQ(r.headers.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
      EXPECT_EQ(r.headers[i], HeaderFor(model, samples[i])) << i;
      EXPECT_EQ(r.data[i], DataFor(model, samples[i])) << i;
      EXPECT_EQ(ClassOfType(InfoOf(model), samples[i].type), TypeClass::kVariable) << i;
    }
    // The header lengths of the layouts: 13 for the TI-83 Plus, 7 + n on the TI-89 family.
    const size_t n = samples[0].name.size();
    const size_t expected = model == Model::Ti83 ? 11 : model == Model::Ti83Plus ? 13
                            : model == Model::Ti86 ? 4 + n : 7 + n;
    EXPECT_EQ(r.headers[0].size(), expected);
    ASSERT_TRUE(rig.calc->Calc().WaitForTransfers(1, 2s));
    EXPECT_THAT(rig.calc->Calc().Errors(), ::testing::IsEmpty());
  }
}

TEST(EveryModel, ReceivesTheLayoutsItsCalculatorTakes) {
  // One variable per model with a name token where the model has them, sent once with the
  // calculator's own id and once in a short form or with an id the model also takes.
  struct Case {
    Model model;
    uint8_t otherId;
    size_t shortForm;  // bytes of the header kept in the second transfer (0: all)
  };
  const Case cases[] = {
      {Model::Ti83, 0x82, 0},       {Model::Ti83Plus, 0x83, 11}, {Model::Ti86, 0x85, 0},
      {Model::Ti89, 0x08, 1},       {Model::Ti92Plus, 0x08, 1},  {Model::V200, 0x88, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ModelName(c.model));
    const bool tokens = InfoOf(c.model).header != HeaderLayout::kCountedName && !Is68k(c.model);
    const Variable v{tokens ? std::string("\x5D\x01", 2) : std::string("abc"), 0x04,
                     Bytes{0x01, 0x00, 0x00, 0x80, 0x20, 0, 0, 0, 0, 0, 0}};
    for (int round = 0; round < 2; ++round) {
      Rig rig(c.model);
      Bytes header = HeaderFor(c.model, v);
      if (round == 1 && c.shortForm == 11) header.resize(11);
      if (round == 1 && c.shortForm == 1) header.pop_back();
      const uint8_t mid = round == 0 ? InfoOf(c.model).calculatorId : c.otherId;
      const auto replies = PcSends(rig.pc.link, mid, {header}, {DataFor(c.model, v)});
      ASSERT_FALSE(rig.pc.link.AbortFlag);
      ASSERT_EQ(replies.size(), 4u);
      for (const LinkPacket& p : replies) EXPECT_EQ(p.machineId, InfoOf(c.model).calculatorId);
      EXPECT_EQ(replies[1].commandId, CMD_CTS);
      ASSERT_TRUE(rig.calc->Calc().WaitForTransfers(1, 2s));
      EXPECT_EQ(rig.calc->Calc().Received(), std::vector<Variable>{v}) << round;
      EXPECT_THAT(rig.calc->Calc().Errors(), ::testing::IsEmpty()) << round;
    }
  }
}

TEST(EveryModel, ForeignIdsAndLayoutsAreRecordedAsErrors) {
  Rig rig(Model::Ti83Plus);
  Bytes header = HeaderFor(Model::Ti83Plus, {"A", 0, Bytes(9, 0)});
  header.resize(12);  // neither the 11- nor the 13-byte form
  SendPacket(rig.pc.link, 0x85, CMD_VAR, header);
  ASSERT_TRUE(rig.calc->Calc().WaitForTransfers(1, 2s));
  EXPECT_THAT(rig.calc->Calc().Errors(),
              ::testing::ElementsAre(::testing::HasSubstr("machine id 0x85 on a TI-83 Plus"),
                                     ::testing::HasSubstr("does not fit the TI-83 Plus")));
}

TEST(EveryModel, ATi89StopsSendingWhenTheReceiverIsOutOfMemory) {
  for (Model model : {Model::Ti89, Model::Ti86}) {
    SCOPED_TRACE(ModelName(model));
    Rig rig(model);
    Link& link = rig.pc.link;
    const LinkPacket first = Header(link);
    std::vector<uint8_t> buffer(kPacketBufferSize);
    ReceiveBlock(link, static_cast<uint16_t>(first.length + 2), 0, buffer);
    const uint8_t pc = InfoOf(model).pcId;
    SendHeader(link, pc, CMD_ACK, 0);
    const uint8_t outOfMemory[] = {3, 0, 0, 0, 0};
    SendPacket(link, pc, CMD_SKIP, Bytes(std::begin(outOfMemory), std::end(outOfMemory)));
    EXPECT_EQ(Header(link).commandId, CMD_ACK);
    // The TI-89 ends there; another model goes on with its next variable.
    if (model == Model::Ti89) {
      ASSERT_TRUE(rig.calc->Calc().WaitForTransfers(1, 2s));
    } else {
      EXPECT_EQ(Header(link).commandId, CMD_VAR);
    }
  }
}

TEST(EveryModel, TokenNamesKeepTheirMemoryFilesInTheFolder) {
  const TempPath dir("unused");
  const std::filesystem::path folder = dir.Dir() / "memory";
  std::filesystem::create_directories(folder);
  Rig rig(Model::Ti83Plus, {}, folder);
  // Str1 is AA 00; the name field's padding holds its second byte.
  const Variable str1{"\xAA", 0x04, Bytes{0x02, 0x00, 0x48, 0x49}};
  const auto replies = PcSends(rig.pc.link, 0x73, {HeaderFor(Model::Ti83Plus, str1)},
                               {DataFor(Model::Ti83Plus, str1)});
  ASSERT_FALSE(rig.pc.link.AbortFlag);
  ASSERT_TRUE(rig.calc->Calc().WaitForTransfers(1, 2s));
  EXPECT_TRUE(std::filesystem::exists(folder / "%AA.04.var"));
  EXPECT_EQ(LoadMemoryFolder(folder), std::vector<Variable>{str1});
}

}  // namespace
}  // namespace calcport::sim
