// The progress report on standard error: plain lines, the bar on a terminal, quiet, refusals.
#include "cli/progress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace calcport::cli {
namespace {

using ::testing::HasSubstr;

// Drives a progress report with made-up transfer events and checks the text it prints. The text
// goes into a string and each sign of activity raises a counter, through two callbacks that write
// to members declared before the report. OneVariable plays one accepted 300-byte variable in
// order: started, block progress from 0 to 306, done.
struct Report {
  std::string text;
  int activity = 0;
  ProgressReport report;
  Report(bool terminal, bool quiet)
      : report([this](std::string_view t) { text += t; }, terminal, quiet, [this] { ++activity; }) {}

  void OneVariable(const std::string& name) {
    report.VariableStarted({name, 0x12, 300});
    report.BlockProgress(0, 306);
    report.BlockProgress(306, 306);
    report.VariableDone();
  }
};

TEST(ProgressReport, PlainLinesWhenNotATerminal) {
  Report r(false, false);
  r.OneVariable("PROG1");
  r.report.FileStored("PROG1.85P");
  // The length of 3 is given because the name is raw bytes, not text; the two unprintable ones
  // must come out as \x01 and \xC1.
  r.OneVariable(std::string("A\x01\xC1", 3));
  EXPECT_EQ(r.text,
            "PROG1  type 0x12  300 bytes\n"
            "A\\x01\\xC1  type 0x12  300 bytes\n");
  EXPECT_EQ(r.report.VariablesDone(), 2u);
  EXPECT_THAT(r.report.FilesStored(), ::testing::ElementsAre("PROG1.85P"));
  // Two variables with four reports apiece, one start, two block steps and one end, make 8;
  // FileStored in between adds nothing.
  EXPECT_EQ(r.activity, 8) << "every call but a stored file is a sign of the calculator";
}

TEST(ProgressReport, ABarWithBytesOnATerminalEndedBeforeTheNextLine) {
  Report r(true, false);
  r.OneVariable("PROG1");
  r.report.Fault("packet sent again");
  EXPECT_THAT(r.text, HasSubstr("PROG1  type 0x12  300 bytes\n"));
  EXPECT_THAT(r.text, HasSubstr("\r  [" + std::string(30, '#') + "] 306/306 bytes"));
  EXPECT_THAT(r.text, ::testing::EndsWith("\n  packet sent again\n"));
  EXPECT_EQ(r.text.find("\n\n"), std::string::npos) << "no empty line";
}

TEST(ProgressReport, OnlyTheDataPacketOfAVariableGetsABar) {
  Report r(true, false);
  r.report.BlockProgress(16, 16);  // the variable header, before the variable is known
  r.report.VariableStarted({"BIG", 0x12, 30000});
  r.report.BlockProgress(4, 4);  // the calculator's acknowledgement and clear-to-send
  // The total of 30002 is above the variable's 30000 bytes, so the bar cannot depend on the two
  // being equal.
  r.report.BlockProgress(30002, 30002);
  r.report.VariableDone();
  r.report.BlockProgress(4, 4);  // the end of transmission
  EXPECT_EQ(r.text, "BIG  type 0x12  30000 bytes\n\r  [" + std::string(30, '#') +
                        "] 30002/30002 bytes\x1b[K\n");
}

TEST(ProgressReport, RefusalsNameTheVariableAndTheCodeEvenWhenQuiet) {
  Report r(true, true);
  r.OneVariable("A");
  // The C++ literal holds a single backslash, and the message shows it single too: a printable
  // backslash is not escaped.
  r.report.VariableStarted({"main\\prog", 0x12, 10});
  r.report.VariableRefused(3);
  r.OneVariable("B");
  EXPECT_EQ(r.text, "calcport: main\\prog: out of memory (refusal code 3)\n");
  ASSERT_EQ(r.report.Refusals().size(), 1u);
  EXPECT_EQ(r.report.Refusals()[0].name, "main\\prog");
  EXPECT_EQ(r.report.Refusals()[0].code, 3);
  // A and B count as done; the refused variable does not.
  EXPECT_EQ(r.report.VariablesDone(), 2u);
}

}  // namespace
}  // namespace calcport::cli
