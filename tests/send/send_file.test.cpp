// Choosing the sender by the file's extension, and what a file that cannot be read does.
#include "send/send.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/os/errors.h"
#include "send/send_rig.h"
#include "send/senders.h"

namespace calcport::send {
namespace {

using namespace calcport::testing;
using sim::Model;

TEST(SendKind, IsChosenByTheExtensionWithoutRegardToCase) {
  struct Case {
    const char* name;
    SendKind kind;
  };
  const Case cases[] = {
      {"PROG.85_", SendKind::kPacketStream}, {"PROG.82_", SendKind::kPacketStream},
      {"PROG.92_", SendKind::kPacketStream}, {"prog.92_", SendKind::kPacketStream},
      {"PROG.AB_", SendKind::kPacketStream}, {"PROG.85P", SendKind::kTi85},
      {"PROG.85G", SendKind::kTi85},         {"prog.85g", SendKind::kTi85},
      {"PROG.85", SendKind::kTi85},          {"PROG.92@", SendKind::kTi92Record},
      {"PROG.92G", SendKind::kTi92Indexed},  {"PROG.92F", SendKind::kTi92Indexed},
      {"prog.92p", SendKind::kTi92Indexed},  {"PROG.TXT", SendKind::kText},
      {"prog.txt", SendKind::kText},         {"Notes.Txt", SendKind::kText},
      {"sub/dir/a-long-name.txt", SendKind::kText},
      {"PROG.DOC", SendKind::kNone},         {"PROG", SendKind::kNone},
      {"PROG.92", SendKind::kNone},          {"PROG.92Q", SendKind::kNone},
      {"PROG.TXT.DOC", SendKind::kNone},     {"PROG.85PX", SendKind::kNone},
      {"PROG.85__", SendKind::kNone},        {"dir.85P/PROG", SendKind::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(SendKindOf(c.name), c.kind) << c.name;
}

TEST(SendFile, HandsEachKindOfFileToItsSender) {
  const sim::Variable real = Var("ABC", 0x00, Bytes(10, 0x42));
  const Bytes ti85 = Ti85File({real});
  const Bytes header = DataPacket(0x85, 0x06, Hex("0A 00 00 03 41 42 43"));
  const Bytes stream = Stream({header, {}, Concat({Hex("85 56 00 00"), DataPacket(0x85, 0x15, real.contents)}),
                               Hex("85 92 00 00")});
  struct Case {
    const char* name;
    Bytes contents;
    bool sent;
  };
  const Case cases[] = {
      {"PROG.85_", stream, true}, {"PROG.85P", ti85, true}, {"prog.85g", ti85, true},
      {"PROG.DOC", ti85, false},  {"PROG.85PX", ti85, false},
  };
  for (const Case& c : cases) {
    SendRig rig(Model::Ti85, 6);
    WriteFile(c.name, c.contents);
    SendFile(rig.pc.link, rig.pc.console, c.name);
    EXPECT_FALSE(rig.pc.link.AbortFlag) << c.name;
    if (c.sent) {
      ASSERT_TRUE(rig.Done()) << c.name;
      EXPECT_EQ(rig.Calc().Received(), std::vector<sim::Variable>{real}) << c.name;
      EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty()) << c.name;
    } else {
      // Nothing sent, and nothing waited for on the link.
      EXPECT_EQ(rig.pc.terminal.Polls(), 0u) << c.name;
      EXPECT_THAT(rig.Calc().Packets(), ::testing::IsEmpty()) << c.name;
    }
  }
}

TEST(SendFile, SendsALowerCaseTextFileAsText) {
  for (const char* name : {"PROG.TXT", "prog.txt"}) {
    SendRig rig(Model::Ti92, 1);
    WriteFile(name, {'h', 'i', '\r', '\n'});
    rig.pc.terminal.Type("memo\r");
    SendFile(rig.pc.link, rig.pc.console, name);
    EXPECT_FALSE(rig.pc.link.AbortFlag) << name;
    ASSERT_TRUE(rig.Done()) << name;
    EXPECT_EQ(rig.Calc().Received(),
              std::vector<sim::Variable>{Var("memo", 0x0B, Hex("00 05 20 68 69 0D 20 00 E0"))})
        << name;
  }
}

TEST(SendFile, AFileThatCannotBeReadFailsWithItsName) {
  SendRig rig(Model::Ti85, 1);
  try {
    SendFile(rig.pc.link, rig.pc.console, "MISSING.85P");
    FAIL() << "no error";
  } catch (const os::FileError& error) {
    EXPECT_EQ(error.Path(), "MISSING.85P");
  }
  EXPECT_THAT(rig.Calc().Packets(), ::testing::IsEmpty());
}

// A file is read whole before its first byte goes on the link: a damaged file fails with
// nothing sent, and the calculator is never left waiting inside a transfer.
TEST(SendFile, ADamagedFileFailsWithNothingSent) {
  const sim::Variable first = Var("A", 0x00, Bytes(10, 1));
  const sim::Variable second = Var("B", 0x00, Bytes(40, 2));
  const Bytes header = DataPacket(0x89, 0x06, Hex("0C 00 00 00 00 01 41"));
  const Bytes data = Concat({Hex("89 56 00 00"),
                             DataPacket(0x89, 0x15, Concat({Hex("00 00 00 00 00 0A"), first.contents}))});
  const Bytes stream = Stream({header, {}, data, DataPacket(0x89, 0x06, Hex("2A 00 00 00 00 01 42"))});
  auto cut = [](const Bytes& bytes, size_t count) {
    return Bytes(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(count));
  };
  Bytes zeroTi92Name = Ti92Indexed({first, second});
  std::fill(zeroTi92Name.begin() + 76 + 4, zeroTi92Name.begin() + 76 + 12, 0);  // entry 2's name
  struct Case {
    const char* name;
    Model model;
    Bytes file;
  };
  const Case cases[] = {
      // The second entry's data ends early.
      {"GROUP.85G", Model::Ti85, cut(Ti85File({first, second}), 20)},
      // The second data block ends early.
      {"GROUP.92G", Model::Ti92, cut(Ti92Indexed({first, second}), 20)},
      {"GROUP.92@", Model::Ti92, cut(Ti92Records({first, second}), 24)},
      // The second stored block runs past the end of the file.
      {"GROUP.92_", Model::Ti92, cut(stream, 3)},
      // Every block whole, but the end block is missing.
      {"NOEND.92_", Model::Ti92, Stream({header, {}, data})},
      // Zero-filled files.
      {"ZERO.92_", Model::Ti92, Bytes(4096, 0)},
      {"ZERO.92@", Model::Ti92, Bytes(4096, 0)},
      // Blocks of some other file.
      {"DATA.92_", Model::Ti92, Stream({data, header, {}, data, Hex("89 92 00 00")})},
      {"NONAME.92P", Model::Ti92, zeroTi92Name},
  };
  for (const Case& c : cases) {
    SendRig rig(c.model, 6);
    WriteFile(c.name, c.file);
    EXPECT_THROW(SendFile(rig.pc.link, rig.pc.console, c.name), os::FileError) << c.name;
    EXPECT_EQ(rig.pc.terminal.Polls(), 0u) << c.name;
    EXPECT_THAT(rig.Calc().Packets(), ::testing::IsEmpty()) << c.name;
  }
}

TEST(SendFile, FilesWhoseVariablesExceedWhatACalculatorHoldsAreRefusedWithNothingSent) {
  // 200 entries of 30000 bytes: 6 MB of variables, each one of a size that fits a packet.
  std::vector<sim::Variable> many(200, Var("V", 0x12, Bytes(30000, 7)));
  // A stream of one variable header followed by two and a half million empty blocks.
  Bytes empties = Stream({DataPacket(0x89, 0x06, Hex("0C 00 00 00 00 01 41"))});
  empties.resize(empties.size() + 5'000'000, 0);
  struct Case {
    const char* name;
    Model model;
    Bytes file;
    const char* bound;
  };
  const Case cases[] = {
      {"MANY.92G", Model::Ti92, Ti92Indexed(many), "4194304 bytes"},
      {"MANY.92@", Model::Ti92, Ti92Records(many), "4194304 bytes"},
      // Three blocks a variable: the empty blocks pass the bound on blocks first.
      {"EMPTIES.92_", Model::Ti92, empties, "196606 blocks"},
  };
  for (const Case& c : cases) {
    SendRig rig(c.model, 6);
    WriteFile(c.name, c.file);
    try {
      SendFile(rig.pc.link, rig.pc.console, c.name);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const os::FileError& error) {
      EXPECT_THAT(error.Reason(), ::testing::HasSubstr(c.bound)) << c.name;
    }
    EXPECT_THAT(rig.Calc().Packets(), ::testing::IsEmpty()) << c.name;
  }
}

TEST(SendFile, StraysBehindTheEndBlockAreNotRead) {
  const sim::Variable real = Var("ABC", 0x00, Bytes(10, 0x42));
  const Bytes stream = Stream({DataPacket(0x85, 0x06, Hex("0A 00 00 03 41 42 43")), {},
                               Concat({Hex("85 56 00 00"), DataPacket(0x85, 0x15, real.contents)}),
                               Hex("85 92 00 00")});
  SendRig rig(Model::Ti85, 6);
  WriteFile("PROG.85_", Concat({stream, Hex("1A 1A 1A")}));
  SendFile(rig.pc.link, rig.pc.console, "PROG.85_");
  EXPECT_FALSE(rig.pc.link.AbortFlag);
  ASSERT_TRUE(rig.Done());
  EXPECT_EQ(rig.Calc().Received(), std::vector<sim::Variable>{real});
  EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace calcport::send
