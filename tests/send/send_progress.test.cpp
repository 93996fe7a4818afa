// The progress line that every sender gets from the transfer view, and what the view learns of
// each variable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "screen/text_ops.h"
#include "screen/transfer_view.h"
#include "send/send.h"
#include "send/send_rig.h"

namespace calcport::send {
namespace {

using namespace calcport::testing;
using sim::Model;
using ::testing::ElementsAre;
using ::testing::StartsWith;

Bytes Ti92Stream(const std::string& name, const Bytes& contents) {
  // The casts keep one byte each: 3000 bytes of contents give 3002, sent as BA 0B. The size in the
  // data block below is 3000 itself, high byte first, as 0B B8.
  Bytes header = {static_cast<uint8_t>(contents.size() + 2), static_cast<uint8_t>((contents.size() + 2) >> 8),
                  0, 0, 0x12, static_cast<uint8_t>(name.size())};
  header.insert(header.end(), name.begin(), name.end());
  Bytes data = {0, 0, 0, 0, static_cast<uint8_t>(contents.size() >> 8), static_cast<uint8_t>(contents.size())};
  data.insert(data.end(), contents.begin(), contents.end());
  Bytes dataBlock = {0x89, 0x56, 0x00, 0x00};
  for (uint8_t b : DataPacket(0x89, 0x15, data)) dataBlock.push_back(b);
  return Stream({DataPacket(0x89, 0x06, header), {}, dataBlock, {0x89, 0x92, 0x00, 0x00}});
}

TEST(SendProgress, EverySenderDrawsTheLineOfTheTi85Sender) {
  struct Case {
    Model model;
    const char* file;
    Bytes bytes;
    const char* typed;  // the text sender's name prompt
    const char* line;
  };
  const Bytes big(3000, 0x42);
  // The line counts the variable's contents, not the bytes on the link. The text file is 2995
  // bytes because its encoding adds 5: two of size, a leading space and the closing 00 E0. Names
  // are right-aligned, so the counts stand in the same column for each sender.
  const Case cases[] = {
      {Model::Ti85, "PROG.85P", Ti85File({Var("PROG", 0x12, big)}), "",
       "Sending :           PROG  3000 of 3000 bytes"},
      {Model::Ti92, "PROG.92P", Ti92Indexed({Var("prog", 0x12, big)}), "",
       "Sending :           prog  3000 of 3000 bytes"},
      {Model::Ti92, "NOTES.TXT", Bytes(2995, 'x'), "notes\r",
       "Sending :          notes  3000 of 3000 bytes"},
      {Model::Ti92, "PROG.92_", Ti92Stream("prog", big), "",
       "Sending :           prog  3000 of 3000 bytes"},
  };
  for (const Case& c : cases) {
    SendRig rig(c.model, 6);
    WriteFile(c.file, c.bytes);
    // Typed ahead, since the prompt is raised inside SendFile. The other cases type nothing: a key
    // left pending during the transfer would abort it.
    rig.pc.terminal.Type(c.typed);
    screen::TransferView view(rig.pc.console, screen::TransferDirection::kSend);
    {
      // The inner block ends the observer scope before the checks, while the view outlives it
      // because its record is read below.
      screen::ObserverScope watching(rig.pc.link.observer, view);
      SendFile(rig.pc.link, rig.pc.console, c.file);
    }
    ASSERT_FALSE(rig.pc.link.AbortFlag) << c.file;
    ASSERT_TRUE(rig.Done()) << c.file;
    const terminal::TextScreen& screen = rig.pc.console.Screen();
    // Only the start of the row is compared; what may follow the byte count is left open.
    EXPECT_THAT(screen.RowTrimmed(1), StartsWith(c.line)) << c.file;
    EXPECT_EQ(screen.RowTrimmed(2), "Press a key to abort") << c.file;
    // Columns count from 1, and all 80 must have the colours, including those behind the text.
    for (int x = 1; x <= 80; ++x) {
      ASSERT_EQ(screen.At(x, 1).Foreground(), screen::kWhite) << c.file << " " << x;
      ASSERT_EQ(screen.At(x, 1).Background(), screen::kBlue) << c.file << " " << x;
    }
    EXPECT_EQ(view.Record().done.size(), 1u) << c.file;
  }
}

TEST(SendProgress, RefusalsReachTheViewWithTheirCodes) {
  sim::Behaviour refuse;
  // Code 3 is neither of the codes used in the other tests. C still arrives after it, so it skips
  // one variable and does not end the transfer.
  refuse.refuse["B"] = 3;
  for (Model model : {Model::Ti85, Model::Ti92}) {
    SendRig rig(model, 1, refuse);
    const std::vector<sim::Variable> variables = {Var("A", 0x00, Bytes(10, 1)), Var("B", 0x00, Bytes(10, 2)),
                                                  Var("C", 0x00, Bytes(10, 3))};
    const char* file = model == Model::Ti85 ? "G.85G" : "G.92G";
    WriteFile(file, model == Model::Ti85 ? Ti85File(variables) : Ti92Indexed(variables));
    screen::TransferView view(rig.pc.console, screen::TransferDirection::kSend);
    {
      screen::ObserverScope watching(rig.pc.link.observer, view);
      SendFile(rig.pc.link, rig.pc.console, file);
    }
    ASSERT_TRUE(rig.Done()) << file;
    // A refused variable must appear in one list only: B is missing from the finished names and is
    // recorded once among the refusals with its code unchanged.
    EXPECT_THAT(view.Record().done, ElementsAre("A", "C")) << file;
    ASSERT_EQ(view.Record().refused.size(), 1u) << file;
    EXPECT_EQ(view.Record().refused[0].name, "B") << file;
    EXPECT_EQ(view.Record().refused[0].code, 3) << file;
  }
}

}  // namespace
}  // namespace calcport::send
