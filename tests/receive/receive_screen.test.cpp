// What the receive window shows: where the files go, each name as the calculator sent it, and
// the progress line of the variable on the link.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "receive/receive_rig.h"
#include "screen/transfer_view.h"
#include "support/screen_text.h"

namespace calcport::testing {
namespace {

using sim::Model;
using ::testing::ElementsAre;

std::string Cells(const terminal::TextScreen& screen, int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) text.push_back(static_cast<char>(screen.At(column, row).ch));
  return text.erase(text.find_last_not_of(' ') + 1);
}

TEST(ReceiveScreen, ShowsTheDirectoryItStoresInto) {
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    bool group;
    std::string groupName;
    std::string directory;
  };
  const Case cases[] = {
      {false, "", ""},
      {true, "grp", ""},
      {true, "sub/grp", "/sub"},
  };
  for (const Case& c : cases) {
    ReceiveRig rig(Model::Ti92, 1, {{"a", 0x00, Bytes(3, 1)}});
    std::filesystem::create_directory("sub");
    rig.Receive(c.group, c.groupName);
    ASSERT_FALSE(rig.link.AbortFlag) << c.groupName;
    const std::string expected = std::filesystem::current_path().string() + c.directory;
    EXPECT_EQ(Cells(rig.console.Screen(), 7, 12, 67), "Into    " + testing::PathInField(expected, 47))
        << c.groupName;
  }
  EXPECT_EQ(std::filesystem::current_path().string(), here);
}

TEST(ReceiveScreen, Ti85NamesAreShownAsTheCalculatorSentThem) {
  ReceiveRig rig(Model::Ti85, 1, {{"a/b", 0x00, Bytes(2, 1)}, {"\x01x", 0x00, Bytes(2, 2)}, {"OK", 0x00, Bytes(2, 3)}});
  rig.Receive(false);
  ASSERT_FALSE(rig.link.AbortFlag);
  EXPECT_THAT(rig.NameLines(), ElementsAre("a/b.85N", "  stored as a%2Fb.85N", "\x01x.85N",
                                           "  stored as %01x.85N", "OK.85N"));
  // A control code is drawn as its CP437 glyph, not as a question mark.
  EXPECT_EQ(rig.console.Screen().At(12, 11).ch, 0x01);
}

TEST(ReceiveScreen, TheProgressLineEndsOnTheLastVariableOfEachModel) {
  for (Model model : {Model::Ti82, Model::Ti85, Model::Ti92}) {
    const sim::Variable big{"BIG", 0x00, Bytes(3000, 7)};
    ReceiveRig rig(model, 6, {{"A", 0x00, Bytes(9, 1)}, big});
    screen::TransferView view(rig.console, screen::TransferDirection::kReceive);
    {
      screen::ObserverScope watching(rig.link.observer, view);
      rig.Receive(false);
    }
    ASSERT_FALSE(rig.link.AbortFlag) << sim::ModelName(model);
    // Below the key hint, inside the frame.
    EXPECT_THAT(Cells(rig.console.Screen(), 20, 12, 67),
                ::testing::StartsWith("BIG  3000 of 3000 bytes"))
        << sim::ModelName(model);
    EXPECT_THAT(view.Record().done, ElementsAre("A", "BIG")) << sim::ModelName(model);
    // The frame and the key hint are where they were.
    EXPECT_EQ(rig.console.Screen().At(9, 20).ch, 0xBA);
    EXPECT_EQ(rig.console.Screen().At(70, 20).ch, 0xBA);
    EXPECT_EQ(Cells(rig.console.Screen(), 19, 10, 69), std::string(21, ' ') + "Press a key to Quit");
  }
}

}  // namespace
}  // namespace calcport::testing
