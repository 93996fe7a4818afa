// What a script relies on: results on standard output and the rest on standard error, the JSON
// of send and receive, the exit statuses, the port told when a saved configuration chose it, the
// cable in words, and the answers to a mistyped command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/cli_rig.h"
#include "send/calc_files.h"

namespace calcport::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs the calcport command line as a script would and checks what the script can see: both output
// streams, the exit status and the files left behind. Most tests run the whole program, against
// the virtual calculator or a calcsim process on a cable file, while the one on cable words mostly
// calls the parser directly. Files are written under relative names and a child process started in
// the scratch directory finds them there, so the tests count on that being the current directory.
// Status 0 means success, 1 a failure or refusal during the work, and 2 a command line that was
// turned down.
struct CliScriptUse : ::testing::Test {
  ScratchDirectory scratch;
};

TEST_F(CliScriptUse, FilesWrittenAndVariablesSentGoToStandardOutputOneLineEach) {
  // The directory is made as mkdir -p makes it.
  Child receive(CALCPORT_BINARY, {"receive", "--virtual", "ti85", "--dir", "new/sub"}, scratch.Path(),
                "receive");
  ASSERT_EQ(receive.Wait(), 0) << receive.Err();
  EXPECT_EQ(receive.Out(), "new/sub/A.85N\nnew/sub/MSG.85S\nnew/sub/PROG1.85P\n");
  EXPECT_THAT(receive.Err(), HasSubstr("PROG1  type 0x12"));
  EXPECT_THAT(receive.Err(), HasSubstr("3 variables received into new/sub\n"));
  EXPECT_THAT(receive.Err(), Not(HasSubstr(".85N"))) << "no file name on standard error";

  // The send takes files the receive above has just written, so it depends on that step having
  // passed.
  Child send(CALCPORT_BINARY, {"send", "--virtual", "ti85", "-q", "new/sub/A.85N", "new/sub/PROG1.85P"},
             scratch.Path(), "send");
  ASSERT_EQ(send.Wait(), 0) << send.Err();
  EXPECT_EQ(send.Out(), "A\nPROG1\n") << "-q silences the progress, not the results";
  EXPECT_EQ(send.Err(), "");
}

TEST_F(CliScriptUse, ReceiveJsonNamesTheFilesTheEarlierOnesKeptAndTheVariables) {
  // The order of the two rounds matters. The first finds no earlier G.92_ and keeps nothing; the
  // second finds the file of the first round and must list it as kept under its .bak name.
  for (const char* kept : {"[]", "[\"out/G.92_.bak\"]"}) {
    const Outcome run = Calcport({"receive", "--virtual", "ti92", "--group", "G", "--dir", "out", "--json", "-q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, ::testing::StartsWith(
                             "{\"format\":1,\"command\":\"receive\",\"directory\":\"out\",\"files\":"
                             "[\"out/G.92_\"],\"kept\":" + std::string(kept) + ",\"variables\":[{\"name\":"));
    EXPECT_THAT(run.out, ::testing::EndsWith("],\"refused\":[],\"error\":null}\n"));
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(CliScriptUse, SendJsonTellsWhatWentFromWhichFileWhatWasRefusedAndWhy) {
  // The JSON below gives PROG1's type 0x12 in decimal, 18, and its size as the four bytes of
  // contents given here.
  WriteAll("G.85G", Ti85File({Var("A", 0x00, Bytes(10, 0)), Var("PROG1", 0x12, Hex("02 00 D6 00"))}));
  const std::string cable = (scratch.Path() / "cable").string();
  Child calcsim(CALCSIM_BINARY, {"ti85", "--wire", cable, "--transfers", "1", "--refuse", "A=3"},
                scratch.Path(), "calcsim");
  const Outcome run = Calcport({"send", "--com1", "wire:" + cable, "--port-type", "1", "--timeout",
                                "5", "--json", "G.85G"});
  // One refusal is enough for status 1 although PROG1 went through. The refusal is listed under
  // "refused", and "error" stays null because the transfer itself ran to its end.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out,
            "{\"format\":1,\"command\":\"send\",\"sent\":[{\"name\":\"PROG1\",\"type\":18,\"size\":4,"
            "\"file\":\"G.85G\"}],\"refused\":[{\"name\":\"A\",\"code\":3,\"reason\":\"out of memory\"}],"
            "\"error\":null}\n");
  EXPECT_EQ(calcsim.Wait(), 0) << calcsim.Err();
}

TEST_F(CliScriptUse, ExitStatusesTellSuccessFailureAndUsage) {
  WriteAll("plainfile", Bytes(1, 0));
  // Of the file names in the cases, A.85N exists but gone.85N and notes.doc are never written. The
  // missing .85N file is a failure with status 1, whereas notes.doc is turned down as a usage
  // error with status 2.
  WriteAll("A.85N", Ti85File({Var("A", 0x00, Bytes(10, 0))}));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"info", "A.85N"}, 0, ""},
      {{"info", "gone.85N"}, 1, "calcport: gone.85N: No such file or directory"},
      // A file operation that fails before the transfer starts: the calculator's folder cannot
      // be made under a plain file.
      {{"send", "--virtual", "ti85", "--sim-dir", "plainfile/sub", "A.85N"}, 1, "calcport: plainfile/sub: "},
      {{"receive", "--virtual", "ti85", "--dir", "plainfile/sub"}, 1, "calcport: plainfile/sub: "},
      {{"send", "--virtual", "ti85"}, 2, "Try 'calcport send --help'"},
      {{"send", "--virtual", "ti85", "notes.doc"}, 2, "Try 'calcport send --help'"},
      {{"receive", "--group", "a/b"}, 2, "Try 'calcport receive --help'"},
      {{"info", "--bogus", "A.85N"}, 2, "Try 'calcport info --help'"},
      {{"--bogus"}, 2, "Try 'calcport --help'"},
  };
  for (const Case& c : cases) {
    const Outcome run = Calcport(c.args);
    EXPECT_EQ(run.status, c.status) << c.args.back() << ": " << run.err;
    // The empty message of the successful case is a substring of any text, so that case checks the
    // status alone.
    EXPECT_THAT(run.err, HasSubstr(c.message)) << c.args.back();
  }
}

TEST_F(CliScriptUse, AFailureTellsThePortThatASavedConfigurationOrTheDefaultChose) {
  const std::string missing = (scratch.Path() / "no-such-device").string();
  WriteAll("A.85N", Ti85File({Var("A", 0x00, Bytes(10, 0))}));
  struct Case {
    Bytes configuration;  // empty: no link.cfg
    std::vector<std::string> options;
    std::string note;     // empty: none
  };
  // The note belongs to a port type the user did not give on this command line. The third case
  // uses the same configuration as the first and ends up with the same type 6, but --port-type
  // named it, so no note may appear.
  const Case cases[] = {
      {Hex("01 06"), {}, "; port type 6 from ./link.cfg: Graph Link on COM1 (" + missing + ")"},
      {{}, {}, "; port type 1 by default (no ./link.cfg): two-wire cable on COM1 (" + missing + ")"},
      {Hex("01 06"), {"--port-type", "6"}, ""},
  };
  for (const Case& c : cases) {
    // Without this the second case would still find the link.cfg written by the first and report
    // type 6 instead of the default. Removing a file that is not there is no error.
    fs::remove("link.cfg");
    if (!c.configuration.empty()) WriteAll("link.cfg", c.configuration);
    std::vector<std::string> args = {"send", "--com1", missing, "A.85N"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome run = Calcport(args);
    EXPECT_EQ(run.status, 1) << c.note;
    EXPECT_THAT(run.err, ::testing::StartsWith("calcport: " + missing + ": ")) << c.note;
    if (c.note.empty()) EXPECT_THAT(run.err, Not(HasSubstr("port type"))) << run.err;
    else EXPECT_THAT(run.err, HasSubstr(c.note + "\n"));
  }
}

TEST_F(CliScriptUse, TheCableAndPortInWordsAreAPortType) {
  struct Case {
    std::vector<std::string> options;
    int portType;
    std::string com1;
    std::string lpt;
  };
  // A default command line supplies the device names expected wherever a case gives no device
  // path, so the test does not repeat them.
  const cli::CommandLine defaults;
  const std::string com1 = defaults.ports.com[0], lpt = defaults.ports.lpt;
  // A two-wire cable on port n is type n, a Graph Link on port n is type 5 + n, so port 2 gives 7,
  // and parallel is type 5. A path given to --port replaces the first COM device or the parallel
  // device instead of choosing a number.
  const Case cases[] = {
      {{"--cable", "two-wire"}, 1, com1, lpt},
      {{"--cable", "two-wire", "--port", "3"}, 3, com1, lpt},
      {{"--cable", "graph-link", "--port", "2"}, 7, com1, lpt},
      {{"--cable", "graph-link", "--port", "/dev/ttyUSB0"}, 6, "/dev/ttyUSB0", lpt},
      {{"--cable", "parallel"}, 5, com1, lpt},
      {{"--cable", "parallel", "--port", "/dev/parport1"}, 5, com1, "/dev/parport1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"receive"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto parsed = cli::ParseCommandLine(args);
    // The parsed line is dereferenced next, so a refused command line has to end the test here,
    // with the parser's text as the reason.
    ASSERT_TRUE(parsed.line) << parsed.text;
    EXPECT_EQ(parsed.line->portType, c.portType) << c.options.back();
    EXPECT_EQ(parsed.line->ports.com[0], c.com1) << c.options.back();
    EXPECT_EQ(parsed.line->ports.lpt, c.lpt) << c.options.back();
  }
  // Turned down here are an unknown cable, a port without a cable, a numbered port for the
  // parallel cable, a two-wire port whose number is the parallel type, and a cable together with
  // --port-type. The file x.85n does not exist, so status 2 also shows that the options are judged
  // before the file is opened.
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{"--cable", "usb"}, {"--port", "2"}, {"--cable", "parallel", "--port", "2"},
        {"--cable", "two-wire", "--port", "5"}, {"--cable", "two-wire", "--port-type", "3"}}) {
    std::vector<std::string> args = {"send", "x.85n"};
    args.insert(args.end(), wrong.begin(), wrong.end());
    const Outcome run = Calcport(args);
    EXPECT_EQ(run.status, 2) << wrong.back();
    EXPECT_THAT(run.err, HasSubstr("Try 'calcport send --help'")) << wrong.back();
  }
}

TEST_F(CliScriptUse, AMistypedCommandIsNamedWithTheNearestOne) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // In the third case the value of --com1 must be skipped, not taken for the command. In the last
  // one the newline right after the quoted word proves that no suggestion follows when nothing is
  // near enough.
  const Case cases[] = {
      {{"sned", "a.85n"}, "unknown command 'sned' (did you mean send?)"},
      {{"recieve"}, "unknown command 'recieve' (did you mean receive?)"},
      {{"--com1", "/dev/ttyUSB0", "conevrt", "a.92p"}, "unknown command 'conevrt' (did you mean convert?)"},
      {{"--virtual=ti85", "inf"}, "unknown command 'inf' (did you mean info?)"},
      {{"backup"}, "unknown command 'backup'\n"},
  };
  for (const Case& c : cases) {
    const Outcome run = Calcport(c.args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_THAT(run.err, ::testing::StartsWith(std::string("calcport: ") + c.message)) << run.err;
    EXPECT_THAT(run.err, HasSubstr("Try 'calcport --help'"));
  }
}

TEST_F(CliScriptUse, VersionAndHelpReadAsToolsDo) {
  for (const char* flag : {"--version", "-V"}) {
    const Outcome run = Calcport({flag});
    EXPECT_EQ(run.status, 0);
    // Just the first line is compared; the version macro has to be a string literal, as it is
    // joined to the one before it.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "calcport " CALCPORT_VERSION) << flag;
  }
  for (const char* command : {"", "send", "receive", "convert", "info"}) {
    std::vector<std::string> args;
    // The empty string stands for the general help: no command is passed, and the usage line then
    // ends its fixed part without a space.
    if (*command) args.push_back(command);
    args.push_back("--help");
    const Outcome run = Calcport(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_THAT(run.out, ::testing::StartsWith(std::string("Usage: calcport") + (*command ? " " : "") + command));
    const size_t examples = run.out.rfind("\nExamples:\n");
    ASSERT_NE(examples, std::string::npos) << command;
    // The text is cut from the last Examples heading to its end, so a blank line in it would mean
    // that another section follows.
    EXPECT_THAT(run.out.substr(examples), Not(HasSubstr("\n\n"))) << "the examples end the text";
    EXPECT_THAT(run.out, Not(HasSubstr("Excludes:")));
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
}

}  // namespace
}  // namespace calcport::testing
