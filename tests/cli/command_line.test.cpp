// The command line: subcommands and their options, help texts and usage errors.
#include "cli/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/cli_rig.h"

namespace calcport::testing {
namespace {

using cli::Command;
using ::testing::HasSubstr;

// Only parses, so the files and devices named need not exist. Each ASSERT on line comes before it
// is dereferenced, since it is empty after a usage error, and the parser's text is then printed.
TEST(CliCommandLine, EachCommandTakesItsOptions) {
  const auto send = cli::ParseCommandLine(
      {"send", "a.txt", "b.85g", "--name", "memo", "--port-type", "7", "--timeout", "2.5", "-q"});
  ASSERT_TRUE(send.line) << send.text;
  EXPECT_EQ(send.line->command, Command::kSend);
  EXPECT_THAT(send.line->files, ::testing::ElementsAre("a.txt", "b.85g"));
  EXPECT_EQ(send.line->name, "memo");
  EXPECT_EQ(send.line->portType, 7);
  // 2.5 has an exact binary form, so comparing for equality is sound here.
  EXPECT_EQ(send.line->timeoutSeconds, 2.5);
  EXPECT_TRUE(send.line->quiet);

  const auto receive = cli::ParseCommandLine({"--virtual", "ti85", "receive", "--group", "G", "--dir", "/"});
  ASSERT_TRUE(receive.line) << receive.text;
  EXPECT_EQ(receive.line->command, Command::kReceive);
  EXPECT_EQ(receive.line->group, "G");
  EXPECT_EQ(receive.line->dir, "/");
  EXPECT_EQ(receive.line->portType, std::nullopt);  // link.cfg decides
  // --virtual is kept as an ordinary port setting: the model ti85 becomes the device "sim:ti85" on
  // the first port.
  EXPECT_EQ(receive.line->ports.com[0], "sim:ti85");

  const auto info = cli::ParseCommandLine({"info", "--json", "x.92p"});
  ASSERT_TRUE(info.line);
  EXPECT_EQ(info.line->command, Command::kInfo);
  EXPECT_TRUE(info.line->json);

  // Options without a subcommand are valid and select the full-screen program.
  const auto fullScreen = cli::ParseCommandLine({"--com1", "/dev/ttyUSB0"});
  ASSERT_TRUE(fullScreen.line);
  EXPECT_EQ(fullScreen.line->command, Command::kFullScreen);
}

TEST(CliCommandLine, HelpShowsTheCommandsAndEachCommandsOptions) {
  struct Case {
    std::vector<std::string> args;
    std::vector<const char*> shown;
  };
  const Case cases[] = {
      {{"--help"}, {"send", "receive", "convert", "info", "--virtual MODEL", "Exit status"}},
      {{"send", "--help"}, {"calcport send", "FILE", "--name NAME", "--port-type N", "--timeout SECONDS", "--com1 DEV"}},
      {{"receive", "-h"}, {"calcport receive", "--group NAME", "--dir DIR", "--timeout SECONDS"}},
      {{"convert", "--help"}, {"calcport convert", "--name NAME"}},
      {{"info", "--help"}, {"calcport info", "--json"}},
      {{"--version"}, {"Version 1.2"}},
  };
  for (const Case& c : cases) {
    const auto parsed = cli::ParseCommandLine(c.args);
    // Help and version leave line empty just as an error does; status 0 is what tells them apart,
    // and Calcport in the rig uses it to choose between output and error text.
    EXPECT_FALSE(parsed.line);
    EXPECT_EQ(parsed.status, 0) << c.args[0];
    for (const char* text : c.shown) EXPECT_THAT(parsed.text, HasSubstr(text)) << c.args[0];
  }
}

// Goes through Calcport and not the parser alone, so the status and the stream are checked as a
// user would meet them, whichever stage refuses the arguments.
TEST(CliCommandLine, UsageErrorsGiveStatus2AndSayWhat) {
  // None of the files named below is created, so a refusal has to come from the arguments and not
  // from a file's contents.
  ScratchDirectory scratch;
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Several cases sit on a limit: a timeout of 0 is refused because it must be above 0, and
  // "../up" because a group name may not carry a directory. The last two are well-formed commands
  // refused for the kind of file they name.
  const Case cases[] = {
      {{"bogus"}, "bogus"},
      {{"--frob"}, "--frob"},
      {{"send"}, "FILE is required"},
      {{"info", "--json"}, "FILE is required"},
      {{"send", "a.85n", "--port-type", "10"}, "--port-type"},
      {{"send", "a.85n", "--port-type", "x"}, "--port-type"},
      {{"send", "a.85n", "--timeout", "0"}, "'0' is not a number of seconds above 0"},
      {{"receive", "--timeout", "soon"}, "'soon' is not a number of seconds above 0"},
      {{"receive", "--dir", ""}, "--dir"},
      {{"receive", "--group", ""}, "--group needs a file name"},
      {{"receive", "--group", "../up"}, "--group needs a file name without a directory"},
      {{"convert", "--json", "a.92p"}, "--json"},
      {{"send", "a.txt", "--name", "a\rb"}, "--name: a variable name cannot hold control characters"},
      {{"send", "notes.doc"}, "notes.doc: not a kind of file Calcport sends"},
      {{"convert", "a.85n"}, "a.85n: not a kind of file Calcport converts"},
  };
  for (const Case& c : cases) {
    const Outcome run = Calcport(c.args);
    // back() needs at least one argument, so a case with an empty list cannot be added here
    // without another label.
    EXPECT_EQ(run.status, 2) << c.args.back();
    EXPECT_THAT(run.err, ::testing::StartsWith("calcport: ")) << c.args.back();
    EXPECT_THAT(run.err, HasSubstr(c.message)) << c.args.back();
    // Nothing may reach standard output, so a script reading it never takes an error for a result.
    EXPECT_EQ(run.out, "") << c.args.back();
  }
}

}  // namespace
}  // namespace calcport::testing
