// The two-wire options of the command line: the settle time and the pace of the built-in
// calculator, their values and their errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/command_line.h"

namespace calcport::cli {
namespace {

using Args = std::vector<std::string>;
using ::testing::HasSubstr;

TEST(TwoWireOptions, SettleAndLookIntervalAreTakenWhereverPortOptionsStand) {
  struct Case {
    Args args;
    unsigned settleUs;
  };
  // The settle time is 100 when a row does not name it, and 0 and 100000 show that both ends of
  // the range are accepted. The rows with look-every also expect 100, since that suffix belongs to
  // a port's calculator and must not leak into the settle time; the interval itself is only
  // checked to parse.
  const Case cases[] = {
      {{}, 100},
      {{"--settle", "0"}, 0},
      {{"--settle=250", "receive"}, 250},
      {{"send", "a.85g", "--settle", "100000"}, 100000},
      {{"--virtual", "ti85,look-every=20", "--com2", "sim:ti92,look-every=0"}, 100},
      {{"receive", "--lpt", "sim:TI82,look-every=100000"}, 100},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = ParseCommandLine(c.args);
    // Stops the test on a rejected line, because the next check reads through parsed.line.
    ASSERT_TRUE(parsed.line) << parsed.text;
    EXPECT_EQ(parsed.line->ports.settleUs, c.settleUs) << parsed.text;
  }
}

TEST(TwoWireOptions, BadValuesAreExplained) {
  struct Case {
    Args args;
    const char* message;
  };
  // The limits are tried one step outside, at -1 and 100001, and 1e3 must not pass as 1000. For a
  // port the message quotes the suffix from its comma on. The last row has a valid interval, so
  // the model name has to be what is blamed.
  const Case cases[] = {
      {{"--settle", "-1"}, "--settle: needs microseconds from 0 to 100000"},
      {{"--settle", "100001"}, "--settle: needs microseconds from 0 to 100000"},
      {{"receive", "--settle", "1e3"}, "--settle: needs microseconds from 0 to 100000"},
      {{"--settle"}, "--settle: 1 required US missing"},
      {{"--com1", "sim:ti85,look=20"},
       "--com1: ',look=20' is not ,look-every=US with US from 0 to 100000"},
      {{"--lpt", "sim:ti85,look-every="},
       "--lpt: ',look-every=' is not ,look-every=US with US from 0 to 100000"},
      {{"--virtual", "ti92,look-every=200000"},
       "--virtual: ',look-every=200000' is not ,look-every=US with US from 0 to 100000"},
      {{"--virtual", "ti95,look-every=20"}, "--virtual: unknown calculator model 'ti95'"},
  };
  for (const Case& c : cases) {
    const ParsedCommandLine parsed = ParseCommandLine(c.args);
    EXPECT_FALSE(parsed.line) << c.message;
    EXPECT_EQ(parsed.status, 2) << c.message;
    EXPECT_THAT(parsed.text, HasSubstr(std::string("calcport: ") + c.message));
  }
  const ParsedCommandLine help = ParseCommandLine({"send", "--help"});
  EXPECT_THAT(help.text, HasSubstr("--settle US"));
  EXPECT_THAT(ParseCommandLine({"--help"}).text, HasSubstr("sim:MODEL,look-every=US"));
}

}  // namespace
}  // namespace calcport::cli
