// Sending a text file to a simulated TI-92 as one text variable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/files/byte_file.h"
#include "send/send_rig.h"
#include "send/senders.h"

namespace calcport::send {
namespace {

using namespace calcport::testing;
using sim::Model;

const Bytes kTwoLines = {'A', 'B', '\r', '\n', 'C', '\r', '\n'};
const char* const kHeaderT = "89 06 07 00 0E 00 00 00 0B 01 74 8E 00";
const char* const kBlockT =
    "89 56 00 00 89 15 12 00 00 00 00 00 00 0C 00 08 20 41 42 0D 20 43 0D 20 00 E0 34 02";

void Send(SendRig& rig, const Bytes& text, std::string_view typed) {
  WriteFile("NOTES.TXT", text);
  rig.pc.terminal.Type(typed);
  files::ByteFile file = files::ByteFile::OpenForReading("NOTES.TXT");
  SendTextFile(rig.pc.link, rig.pc.console, file);
}

std::string ScreenText(SendRig& rig) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += rig.pc.console.Screen().RowTrimmed(row) + "\n";
  return text;
}

TEST(SendTextFile, SendsTheTypedNameAndTheEncodedText) {
  for (uint8_t type : {uint8_t{1}, uint8_t{6}}) {
    SendRig rig(Model::Ti92, type);
    Send(rig, kTwoLines, "t\r");
    ASSERT_FALSE(rig.pc.link.AbortFlag) << int{type};
    ASSERT_TRUE(rig.Done());
    EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
    EXPECT_EQ(ToHex(LinkBytes(rig.Calc())),
              std::string(kHeaderT) + " " + kBlockT + " 89 92 00 00") << int{type};
    EXPECT_EQ(rig.Calc().Received(),
              std::vector<sim::Variable>{Var("t", 0x0B, Hex("00 08 20 41 42 0D 20 43 0D 20 00 E0"))});
    // The prompt has gone and the screen is light grey on black again.
    EXPECT_THAT(ScreenText(rig), ::testing::Not(::testing::HasSubstr("Var name")));
    EXPECT_EQ(rig.pc.console.Screen().At(40, 12).Background(), 0);
  }
}

TEST(SendTextFile, ACancelledNamePromptSendsNothing) {
  // Enter on an empty name, Esc on an empty line, and Esc that first clears a typed line.
  for (const char* typed : {"\r", "\x1b", "ab\x1b\x1b"}) {
    SendRig rig(Model::Ti92, 6);
    Send(rig, kTwoLines, typed);
    EXPECT_FALSE(rig.pc.link.AbortFlag) << typed;
    EXPECT_FALSE(rig.pc.console.KeyPressed()) << typed;
    EXPECT_THAT(rig.Calc().Packets(), ::testing::IsEmpty()) << typed;
    EXPECT_THAT(ScreenText(rig), ::testing::Not(::testing::HasSubstr("Var name"))) << typed;
  }
}

TEST(SendTextFile, ARefusalOfAnyCodeIsAcknowledgedAndTheTransferEnded) {
  for (uint8_t code : {uint8_t{1}, uint8_t{2}}) {
    sim::Behaviour refuse;
    refuse.refuse["t"] = code;  // a TI-92 refuses with five data bytes
    SendRig rig(Model::Ti92, 6, refuse);
    Send(rig, kTwoLines, "t\r");
    ASSERT_FALSE(rig.pc.link.AbortFlag);
    // After code 1 the calculator has ended its transfer: the end of transmission that still
    // follows is one of its own.
    ASSERT_TRUE(rig.Done(code == 1 ? 2 : 1));
    EXPECT_THAT(rig.Calc().Errors(), ::testing::IsEmpty());
    EXPECT_THAT(rig.Calc().Received(), ::testing::IsEmpty());
    EXPECT_EQ(ToHex(LinkBytes(rig.Calc())), std::string(kHeaderT) + " 89 56 00 00 89 92 00 00")
        << int{code};
  }
}

TEST(SendTextFile, ATextThatDoesNotFitIsTurnedDownWithNothingSent) {
  struct Case {
    const char* what;
    Bytes text;
    std::string name;
    const char* shown;
  };
  const Case cases[] = {
      {"a name of 89 characters", kTwoLines, std::string(89, 'n'), "at most 88"},
      {"a text of 32748 bytes", Bytes(32748, 'x'), "big", "at most 32747 bytes"},
  };
  for (const Case& c : cases) {
    SendRig rig(Model::Ti92, 6);
    Send(rig, c.text, c.name + "\rx");
    EXPECT_TRUE(rig.pc.link.AbortFlag) << c.what;
    EXPECT_THAT(ScreenText(rig), ::testing::HasSubstr(c.shown)) << c.what;
    EXPECT_THAT(rig.Calc().Packets(), ::testing::IsEmpty()) << c.what;
  }
  // The largest that fit go.
  SendRig rig(Model::Ti92, 6);
  Send(rig, Bytes(32747, 'x'), std::string(88, 'n') + "\r");
  ASSERT_FALSE(rig.pc.link.AbortFlag);
  ASSERT_TRUE(rig.Done());
  ASSERT_EQ(rig.Calc().Received().size(), 1u);
  EXPECT_EQ(rig.Calc().Received()[0].contents.size(), 32752u);
}

}  // namespace
}  // namespace calcport::send
