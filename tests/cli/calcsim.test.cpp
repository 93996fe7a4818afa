// calcsim's command line: its help, its usage errors, and options that reach the calculator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/cli_rig.h"

namespace calcport::testing {
namespace {

using ::testing::HasSubstr;

// Runs the real binary, whose output goes to files in the scratch directory; each Wait comes
// before Out or Err so that the files are complete when read.
TEST(CalcsimOptions, HelpAndUsageErrors) {
  ScratchDirectory scratch;
  Child help(CALCSIM_BINARY, {"--help"}, scratch.Path(), "help");
  EXPECT_EQ(help.Wait(), 0);
  for (const char* option : {"MODEL", "--wire PATH", "--pty", "--refuse NAME[=CODE]", "--machine-id HEX",
                             "--look-every US"})
    EXPECT_THAT(help.Out(), HasSubstr(option));
  EXPECT_THAT(help.Out(), ::testing::Not(HasSubstr("Excludes:"))) << "no note run into a description";
  EXPECT_THAT(help.Out(), HasSubstr("See calcsim(1)"));

  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The first case has no arguments at all, which is why failures are labelled with the message
  // and not with an argument.
  const Case cases[] = {
      {{}, "MODEL is required"},
      {{"ti99", "--pty"}, "unknown model 'ti99'"},
      {{"ti85"}, "give exactly one of --wire PATH and --pty"},
      {{"ti85", "--wire", "c", "--pty"}, "give exactly one of --wire PATH and --pty"},
      {{"ti85", "--pty", "--delay", "-1"}, "--delay: needs a number"},
      {{"ti85", "--pty", "--machine-id", "1FF"}, "--machine-id: needs a number in hex from 0 to 255"},
      {{"ti85", "--pty", "--refuse", "A=x"}, "--refuse A=x: the code needs a number from 0 to 255"},
      {{"ti85", "--pty", "--frob"}, "--frob"},
      {{"ti85", "--pty", "--look-every", "20"}, "--look-every is for the two-wire cable"},
      {{"ti85", "--wire", "c", "--look-every", "x"}, "--look-every: needs a number"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The counter gives each run its own pair of output files, case0 to case9.
    Child calcsim(CALCSIM_BINARY, c.args, scratch.Path(), "case" + std::to_string(n++));
    EXPECT_EQ(calcsim.Wait(), 2) << c.message;
    EXPECT_THAT(calcsim.Err(), ::testing::StartsWith("calcsim: ")) << c.message;
    EXPECT_THAT(calcsim.Err(), HasSubstr(c.message));
  }
}

// The simulator sends from a child process while the receive runs in this one, joined by the cable
// path. The digits tell the bases apart: read as decimal, "85" would be 0x55 and the first receive
// would fail.
TEST(CalcsimOptions, AMachineIdIsReadInHex) {
  ScratchDirectory scratch;
  const std::string cable = (scratch.Path() / "cable").string();
  for (const char* id : {"85", "55"}) {
    // One directory for each id, so that a file stored in the first round cannot make the second
    // look successful.
    const std::filesystem::path into = scratch.Path() / id;
    std::filesystem::create_directory(into);
    // Lives for one round: its destructor kills a simulator that is still running before the next
    // one uses the same cable.
    Child calcsim(CALCSIM_BINARY, {"ti85", "--wire", cable, "--send", "--machine-id", id, "--transfers", "1"},
                  scratch.Path(), "calcsim");
    const Outcome run = Calcport({"receive", "--com1", "wire:" + cable, "--port-type", "1", "--dir",
                                  into.string(), "--timeout", "3"});
    // 0x85 is a TI-85's own id; 0x55 is no model's: nothing is stored, and the receive failed.
    EXPECT_EQ(run.status, std::string(id) == "85" ? 0 : 1) << run.err;
    EXPECT_EQ(!std::filesystem::is_empty(into), std::string(id) == "85") << id;
  }
}

}  // namespace
}  // namespace calcport::testing
