/*
 * Feeds a transfer view the events of a link transfer and checks what it draws, what it records,
 * and how that record is worded as summary lines. The drawing tests run on a headless terminal
 * whose clock moves by Sleep, so redraw pauses and transfer rates come out exact. VariableStarted
 * opens a variable, BlockProgress moves its figure, and VariableDone or VariableRefused closes it.
 * The view shares the screen with the running exchange, so several tests set a window, cursor and
 * colours first and expect them unchanged. The summary tests need no terminal and pass a filled
 * record straight to SummaryLines.
 */
#include "screen/transfer_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/terminal/headless_terminal.h"
#include "screen/text_ops.h"

namespace calcport::screen {
namespace {

using ::testing::ElementsAre;

struct TransferViewTest : ::testing::Test {
  terminal::HeadlessTerminal terminal;
  terminal::Console console{terminal};
  terminal::TextScreen& screen = console.Screen();

  // Columns count from 1 and string positions from 0, hence the column less one. The row is a
  // screen row, whatever window is set.
  std::string Cells(int row, int column, int width) {
    return screen.RowText(row).substr(static_cast<size_t>(column - 1), static_cast<size_t>(width));
  }
  // Only trailing blanks go. Leading ones stay, since the right-aligned name in the send line
  // depends on them.
  std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
};

// The line at the start, in the middle and at the end of a 30000-byte variable.
TEST_F(TransferViewTest, TheFigureMovesAsTheDataPacketGoes) {
  struct Step {
    int64_t atMs;
    size_t done;  // bytes of the data packet; SIZE_MAX for the end of the variable
    const char* send;
    const char* receive;
  };
  // The rate counts from 800 ms, when the data begins, not from the start of the variable. At 1800
  // ms, 9600 bytes in 1 s give 9600 bytes/s. At 2800 ms the packet's 30006 bytes are capped to the
  // variable's 30000, and over 2 s that is 15000. The end at 3300 ms gives 30000 / 2.5 = 12000.
  const Step steps[] = {
      {0, 0, "Sending :           PROG  0 of 30000 bytes", "PROG  0 of 30000 bytes"},
      // The calculator takes its time to accept the variable; the data begins at 800 ms.
      {800, 1, "Sending :           PROG  1 of 30000 bytes", "PROG  1 of 30000 bytes"},
      // Too soon after the last drawing: the screen waits.
      {900, 900, "Sending :           PROG  1 of 30000 bytes", "PROG  1 of 30000 bytes"},
      {1800, 9600, "Sending :           PROG  9600 of 30000 bytes  9600 bytes/s",
       "PROG  9600 of 30000 bytes  9600 bytes/s"},
      {2800, 30006, "Sending :           PROG  30000 of 30000 bytes  15000 bytes/s",
       "PROG  30000 of 30000 bytes  15000 bytes/s"},
      {3300, SIZE_MAX, "Sending :           PROG  30000 of 30000 bytes  12000 bytes/s",
       "PROG  30000 of 30000 bytes  12000 bytes/s"},
  };
  // Each direction gets a terminal of its own, not the fixture's, so that the second run starts
  // with an empty screen and its clock at the same point as the first.
  for (TransferDirection direction : {TransferDirection::kSend, TransferDirection::kReceive}) {
    const bool send = direction == TransferDirection::kSend;
    terminal::HeadlessTerminal fresh;
    terminal::Console view{fresh};
    TransferView transfer(view, direction);
    const ProgressPlace place = PlaceFor(direction);
    int64_t now = 0;
    for (const Step& step : steps) {
      // Step times are absolute, so the clock moves by the difference: from 800 to 900 it sleeps
      // 100 ms.
      fresh.Sleep(static_cast<int>(step.atMs - now));
      now = step.atMs;
      if (step.atMs == 0)
        transfer.VariableStarted({"PROG", 0x12, 30000});
      else if (step.done == SIZE_MAX)
        transfer.VariableDone();
      else
        transfer.BlockProgress(step.done, 30006);
      const std::string row = view.Screen().RowText(place.row).substr(
          static_cast<size_t>(place.column - 1), static_cast<size_t>(place.width));
      EXPECT_EQ(Trimmed(row), send ? step.send : step.receive) << step.atMs << (send ? " send" : " receive");
      // The first and the last cell of the place are both checked, because the colour must fill
      // the whole width, also the blanks behind a short text.
      EXPECT_EQ(view.Screen().At(place.column, place.row).attr, place.attribute);
      EXPECT_EQ(view.Screen().At(place.column + place.width - 1, place.row).attr, place.attribute);
    }
    if (send) {
      EXPECT_EQ(view.Screen().RowTrimmed(2), "Press a key to abort");
    }
  }
}

TEST_F(TransferViewTest, TheSendLineBeginsWithTheTi85SendersCells) {
  // What the TI-85 sender draws for ABC: white on blue, the name right-aligned in 14 columns.
  SetColors(screen, kWhite, kBlue);
  screen.MoveTo(1, 1);
  screen.Write("Sending : ");
  // The label takes 10 columns and the name 14, which is why the cells compared below end at
  // column 24.
  screen.WriteRight("ABC", 14);
  screen.ClearToEndOfLine();
  std::vector<terminal::Cell> before;
  for (int x = 1; x <= 24; ++x) before.push_back(screen.At(x, 1));

  TransferView view(console, TransferDirection::kSend);
  view.VariableStarted({"ABC", 0x00, 10});
  // No Sleep lies between the start and this block, yet the figure moves to 10 of 10: this drawing
  // is not held back as the one at 900 ms is in the steps above. With no time gone by, no rate
  // follows the figure.
  view.BlockProgress(16, 16);
  for (int x = 1; x <= 24; ++x) EXPECT_EQ(screen.At(x, 1), before[static_cast<size_t>(x - 1)]) << x;
  EXPECT_EQ(Trimmed(screen.RowText(1)), "Sending :            ABC  10 of 10 bytes");
}

TEST_F(TransferViewTest, TheSendLinesCoverTheListingDrawnBeforeThem) {
  // The browser's rows are still on the screen when a send begins.
  for (int row = 1; row <= 3; ++row) {
    screen.MoveTo(1, row);
    screen.Write("MSG      85S                     90 octets 12:22:08  24/12/2026");
  }
  TransferView view(console, TransferDirection::kSend);
  view.VariableStarted({"A", 0x00, 10});
  view.BlockProgress(16, 16);
  const ProgressPlace place = PlaceFor(TransferDirection::kSend);
  // The whole row is compared, not just the place, so any remains of the longer listing row behind
  // the new text would show here.
  EXPECT_EQ(Trimmed(screen.RowText(place.row)), "Sending :              A  10 of 10 bytes");
  EXPECT_EQ(Trimmed(screen.RowText(place.row + 1).substr(0, static_cast<size_t>(place.width))),
            "Press a key to abort");
}

TEST_F(TransferViewTest, DrawingLeavesTheTransfersWindowCursorAndColours) {
  screen.SetWindow(12, 9, 67, 18);
  SetColors(screen, kLightGrey, kBlack);
  screen.WriteLine("first");
  // Two characters on the window's second row leave the cursor at column 3, row 2, the position
  // expected after the drawing.
  screen.Write("82");
  const uint8_t attribute = screen.Attribute();
  TransferView view(console, TransferDirection::kReceive);
  view.VariableStarted({"AB", 0x00, 11});
  // The end alone brings the figure to the full size: no BlockProgress was called before it.
  view.VariableDone();
  EXPECT_EQ(screen.Window(), (terminal::Rect{12, 9, 67, 18}));
  EXPECT_EQ(screen.CursorColumn(), 3);
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.Attribute(), attribute);
  // Row 20 lies below the window's last row, 18, so the view has to leave the window to draw here
  // and then put it back.
  EXPECT_EQ(Trimmed(Cells(20, 12, 56)), "AB  11 of 11 bytes");
}

// Under the receive window while the calculator is awaited; the first row goes with the first
// variable, the window, cursor and colours of the exchange staying as they were.
TEST_F(TransferViewTest, TheReceiveHintTellsWhatToDoUntilAVariableComes) {
  screen.SetWindow(12, 9, 67, 18);
  SetColors(screen, kLightGrey, kBlack);
  screen.Write("82");
  const uint8_t attribute = screen.Attribute();
  DrawReceiveHint(screen, "Graph Link on COM2 (/dev/ttyUSB0)");
  // Nine blanks put the hint at column 10, the column whose colour is checked below.
  EXPECT_EQ(screen.RowTrimmed(22), std::string(9, ' ') + "Start Send on the calculator.");
  EXPECT_EQ(screen.RowTrimmed(23), std::string(9, ' ') + "Link: Graph Link on COM2 (/dev/ttyUSB0)");
  EXPECT_EQ(screen.RowTrimmed(24), std::string(9, ' ') + "A key here cancels the receive.");
  EXPECT_EQ(screen.At(10, 22).Foreground(), kWhite);
  EXPECT_EQ(screen.Window(), (terminal::Rect{12, 9, 67, 18}));
  EXPECT_EQ(screen.CursorColumn(), 3);
  EXPECT_EQ(screen.Attribute(), attribute);
  // A link whose words do not fit ends in "~" before the last column.
  DrawReceiveHint(screen, std::string(80, 'd'));
  // Index 78 is column 79: the mark stands there and column 80 stays blank.
  EXPECT_EQ(screen.RowText(23).substr(78), "~ ");

  TransferView view(console, TransferDirection::kReceive);
  view.VariableStarted({"AB", 0x00, 11});
  // The first variable clears only row 22, which said to start the send. The words on cancelling
  // in row 24 still hold while data comes in, so they stay.
  EXPECT_EQ(screen.RowTrimmed(22), "");
  EXPECT_NE(screen.RowTrimmed(24).find("A key here cancels"), std::string::npos);
  EXPECT_EQ(screen.Window(), (terminal::Rect{12, 9, 67, 18}));
  EXPECT_EQ(screen.CursorColumn(), 3);
}

TEST_F(TransferViewTest, BlocksSmallerThanTheVariableLeaveTheFigure) {
  TransferView view(console, TransferDirection::kReceive);
  view.VariableStarted({"BIG", 0x12, 1000});
  // A whole second passes so that the pause between drawings cannot be what keeps the figure at 0.
  // It stays because blocks of 17 and 4 bytes are too small to hold the 1000 bytes of the
  // variable.
  terminal.Sleep(1000);
  view.BlockProgress(17, 17);  // a header packet
  view.BlockProgress(4, 4);    // an acknowledgement
  EXPECT_EQ(Trimmed(Cells(20, 12, 56)), "BIG  0 of 1000 bytes");
}

TEST_F(TransferViewTest, TheRecordGathersWhatHappenedToEachVariable) {
  TransferView view(console, TransferDirection::kReceive);
  view.VariableStarted({"A", 0, 10});
  view.FileStored("A.85N");
  view.EarlierKept("A.85N", "A.85N.bak");
  view.VariableDone();
  view.VariableStarted({"B", 0x15, 2});
  view.VariableRefused(2);
  view.Fault("checksum error");
  // C gets neither an end nor a refusal, so it is the one left as unfinished. A was closed by
  // VariableDone, and B by its refusal, which also keeps it out of the done list.
  view.VariableStarted({"C", 0, 5});
  const TransferRecord& record = view.Record();
  EXPECT_THAT(record.done, ElementsAre("A"));
  ASSERT_EQ(record.refused.size(), 1u);
  EXPECT_EQ(record.refused[0].name, "B");
  EXPECT_EQ(record.refused[0].code, 2);
  EXPECT_THAT(record.stored, ElementsAre("A.85N"));
  EXPECT_THAT(record.keptEarlier, ElementsAre("A.85N.bak"));
  EXPECT_THAT(record.faults, ElementsAre("checksum error"));
  EXPECT_EQ(record.unfinished, "C");
}

TEST(SummaryLines, TellWhatWentWhereAndWhy) {
  struct Case {
    const char* what;
    TransferDirection direction;
    TransferRecord record;
    // The reason the transfer stopped, or empty when it ran to its end. When given, it becomes the
    // first line of the summary.
    std::string stopped;
    std::vector<std::string> lines;
  };
  using D = TransferDirection;
  // Each record fills only the fields its case is about. The count picks the wording, "1 variable"
  // or "2 variables", and an empty list gives a sentence of its own. The last case keeps two
  // spellings apart: the variable's name appears with its raw bytes as the calculator sent it, the
  // file's name in its escaped form.
  const Case cases[] = {
      {"a send", D::kSend, {.done = {"A", "PROG"}}, "",
       {"Sent 2 variables: \"A\", \"PROG\""}},
      {"a refusal", D::kSend, {.done = {"A"}, .refused = {{"PROG", 3}}}, "",
       {"Sent 1 variable: \"A\"", "The calculator refused \"PROG\" (code 3)."}},
      {"an abort", D::kSend, {.unfinished = "PROG"}, "The transfer was stopped by a key press.",
       {"The transfer was stopped by a key press.", "No variable was sent.",
        "\"PROG\" was on the link when it stopped."}},
      {"a receive", D::kReceive, {.done = {"A", "B"}, .stored = {"A.85N", "B.85N"}}, "",
       {"Received 2 variables: \"A\", \"B\"", "Stored in /home/u/calc", "as A.85N, B.85N"}},
      {"earlier files kept", D::kReceive,
       {.done = {"A", "B"}, .stored = {"A.85N", "B.85N"}, .keptEarlier = {"A.85N.bak", "B.85N.bak"}},
       "",
       {"Received 2 variables: \"A\", \"B\"", "Stored in /home/u/calc", "as A.85N, B.85N",
        "Kept the earlier files as A.85N.bak, B.85N.bak"}},
      {"an earlier part kept", D::kReceive, {.keptEarlier = {"G.part.92_.bak"}}, "",
       {"No variable was received.", "Nothing was stored in /home/u/calc",
        "Kept the earlier file as G.part.92_.bak"}},
      {"another model", D::kReceive,
       {.faults = {"Machine id 0x83 is not a TI-82, TI-85 or TI-92."}}, "",
       {"No variable was received.", "Nothing was stored in /home/u/calc",
        "Machine id 0x83 is not a TI-82, TI-85 or TI-92."}},
      {"names as sent", D::kReceive, {.done = {"a/b\x01"}, .stored = {"a%2Fb%01.85N"}}, "",
       {"Received 1 variable: \"a/b\x01\"", "Stored in /home/u/calc", "as a%2Fb%01.85N"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SummaryLines(c.direction, c.record, "/home/u/calc", c.stopped, 56), c.lines) << c.what;
}

TEST(SummaryLines, LongListsWrapAndLongPathsKeepTheirEnd) {
  TransferRecord record;
  // Each name has 13 characters. Two of them behind "as " with their commas make 32, and a third
  // would need 46 of the 40 columns, so eight names fill four lines, the later ones indented by
  // two.
  for (int i = 0; i < 8; ++i) record.stored.push_back("FILE0988" + std::to_string(i) + ".TXT");
  record.done = {"A"};
  const std::string directory = "/very/long/" + std::string(60, 'd') + "/calc";
  const std::vector<std::string> lines =
      SummaryLines(TransferDirection::kReceive, record, directory, "", 40);
  ASSERT_EQ(lines.size(), 6u);
  // The path loses its beginning, not its end: 10 characters of label, 3 dots, 22 letters and the
  // 5 of "/calc" fill the 40 columns exactly.
  EXPECT_EQ(lines[1], "Stored in ..." + std::string(22, 'd') + "/calc");
  EXPECT_EQ(lines[2], "as FILE09880.TXT, FILE09881.TXT,");
  EXPECT_EQ(lines[3], "  FILE09882.TXT, FILE09883.TXT,");
  EXPECT_EQ(lines[5], "  FILE09886.TXT, FILE09887.TXT");
  for (const std::string& line : lines) EXPECT_LE(line.size(), 40u) << line;
}

TEST(SummaryLines, ANameCutAtTheEdgeIsMarked) {
  // Two group files that differ only past the edge of the line.
  for (const char last : {'1', '2'}) {
    // The names differ only in their 51st character. Behind "as " there is room for 36 letters and
    // the mark, so both give the same line, and the "~" tells the reader that something was cut.
    TransferRecord record{.done = {"A"}, .stored = {std::string(50, 'g') + last + ".85G"}};
    const std::vector<std::string> lines =
        SummaryLines(TransferDirection::kReceive, record, "/calc", "", 40);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "as " + std::string(36, 'g') + "~") << last;
  }
}

}  // namespace
}  // namespace calcport::screen
