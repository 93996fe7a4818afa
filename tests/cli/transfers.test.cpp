// send, receive and convert on the command line, against the virtual calculator in this process
// and calcsim on a cable file in another: what arrives, what is stored, and how a transfer ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "cli/cli_rig.h"
#include "config/port_options.h"
#include "convert/convert.h"
#include "formats/text_variable.h"
#include "link/link.h"
#include "link/link_rig.h"
#include "platform/files/byte_file.h"
#include "platform/terminal/console.h"
#include "platform/terminal/headless_terminal.h"
#include "receive/receive.h"
#include "send/calc_files.h"
#include "sim/memory_folder.h"
#include "sim/pty.h"

namespace calcport::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// Checks whole transfers and conversions by comparing what arrives or is stored with the variables
// and files that went in. Source files are built from known variables, calcport runs on them, and
// the resulting memory folder or output directory is read back and compared in name order. Some
// tests use the virtual calculator, others a calcsim process sharing a cable file with calcport,
// where calcsim can be told to refuse, answer wrongly, pause or fall silent. Two tests run the
// full screen's receive and convert code as the reference for the command line's results. The rest
// cover time-outs, signals, failed writes and damaged input.
std::vector<sim::Variable> Sorted(std::vector<sim::Variable> variables) {
  // Comparing by name alone is enough because the names within one list here differ; variables of
  // equal name would come out in an unspecified order.
  std::sort(variables.begin(), variables.end(),
            [](const sim::Variable& a, const sim::Variable& b) { return a.name < b.name; });
  return variables;
}

// Every file of a directory with its bytes, by name.
std::vector<std::pair<std::string, Bytes>> Files(const fs::path& dir) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const auto& entry : fs::directory_iterator(dir))
    files.emplace_back(entry.path().filename().string(), ReadAll(entry.path().string()));
  // A directory iterator promises no order, so without the sort two directories with the same
  // files could compare as different.
  std::sort(files.begin(), files.end());
  return files;
}

// The first two serve the TI-85 tests and the last two the TI-92 ones. Source files and expected
// memory are both built from these constants, so a change here alters both sides of a comparison
// together.
const sim::Variable kReal = Var("A", 0x00, Hex("00 00 FC 10 00 00 00 00 00 00"));
const sim::Variable kProgram = Var("PROG1", 0x12, Hex("04 00 D6 00 41 3F"));
const sim::Variable kTiExpression = Var("x", 0x00, Hex("00 05 01 02 03 2D"));
const sim::Variable kTiProgram = Var("prog1", 0x12, Hex("00 04 E5 00 00 DC"));

struct CliTransfers : ::testing::Test {
  ScratchDirectory scratch;
  // Creating a directory that already exists is no error, so a test may ask for the same name
  // again.
  fs::path Dir(const std::string& name) {
    fs::create_directories(scratch.Path() / name);
    return scratch.Path() / name;
  }
};

TEST_F(CliTransfers, SendOfEachKindArrivesUnchanged) {
  WriteAll("note.txt", Text("Hello\r\nworld\r\n"));
  files::ByteFile text = files::ByteFile::OpenForReading("note.txt");
  // The expected contents of the text file come from the encoder itself; the case then shows that
  // sending through the command line adds nothing to them and loses nothing.
  const formats::Ti92Variable memo = formats::EncodeTextFile(text, "memo");
  const sim::Variable kMemo = Var("memo", memo.typeCode, memo.contents);
  WriteAll("A.85N", Ti85File({kReal}));
  WriteAll("G.85g", Ti85File({kReal, kProgram}));
  WriteAll("P.92P", Ti92Indexed({kTiProgram}));
  // The "main" entry of type 0x1F is in the group file but missing from the expected variables: it
  // must not reach the calculator as a variable of its own.
  WriteAll("G.92G", Ti92Indexed({Var("main", 0x1F, {}), kTiExpression, kTiProgram}));
  WriteAll("R.92@", Ti92Records({kTiExpression, kTiProgram}));
  ASSERT_EQ(Calcport({"convert", "-q", "R.92@"}).status, 0);  // a packet stream, R.92_

  struct Case {
    std::vector<std::string> args;
    const char* model;
    std::vector<sim::Variable> expected;
  };
  const Case cases[] = {
      {{"A.85N"}, "ti85", {kReal}},
      {{"G.85g"}, "ti85", {kReal, kProgram}},
      {{"P.92P"}, "ti92", {kTiProgram}},
      {{"G.92G"}, "ti92", {kTiExpression, kTiProgram}},
      {{"R.92@"}, "ti92", {kTiExpression, kTiProgram}},
      {{"R.92_"}, "ti92", {kTiExpression, kTiProgram}},
      {{"note.txt", "--name", "memo"}, "ti92", {kMemo}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new folder for each case, numbered by n, keeps the variables of an earlier case out of the
    // count and the comparison below.
    const fs::path memory = Dir("memory" + std::to_string(n++));
    std::vector<std::string> args = {"send", "--virtual", c.model, "--sim-dir", memory.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Calcport(args);
    EXPECT_EQ(run.status, 0) << c.args[0] << "\n" << run.err;
    // The command can return before the virtual calculator has written its folder, so the test
    // first waits for the expected number of variables and then compares their contents.
    EXPECT_TRUE(Eventually([&] { return sim::LoadMemoryFolder(memory).size() == c.expected.size(); }))
        << c.args[0];
    EXPECT_EQ(Sorted(sim::LoadMemoryFolder(memory)), Sorted(c.expected)) << c.args[0];
  }
}

TEST_F(CliTransfers, ATextFileIsSentUnderItsBaseNameWithoutName) {
  WriteAll("Notes.TXT", Text("abc\n"));
  const fs::path memory = Dir("memory");
  ASSERT_EQ(Calcport({"send", "--virtual", "ti92", "--sim-dir", memory.string(), "Notes.TXT"}).status, 0);
  // This has to be an ASSERT, since the next line reads element 0 of the folder's list.
  ASSERT_TRUE(Eventually([&] { return !sim::LoadMemoryFolder(memory).empty(); }));
  EXPECT_EQ(sim::LoadMemoryFolder(memory)[0].name, "Notes");
}

TEST_F(CliTransfers, TwoFilesInOneCommandAreTwoTransfersToCalcsim) {
  WriteAll("A.85N", Ti85File({kReal}));
  WriteAll("P.85P", Ti85File({kProgram}));
  const fs::path memory = Dir("memory");
  const std::string cable = (scratch.Path() / "cable").string();
  Child calcsim(CALCSIM_BINARY, {"ti85", "--wire", cable, "--dir", memory.string(), "--transfers", "2"},
                scratch.Path(), "calcsim");
  Child calcport(CALCPORT_BINARY, {"send", "--com1", "wire:" + cable, "A.85N", "P.85P", "--timeout", "5"},
                 scratch.Path(), "calcport");
  EXPECT_EQ(calcport.Wait(), 0) << calcport.Err();
  EXPECT_EQ(calcsim.Wait(), 0) << calcsim.Out() << calcsim.Err();  // it ends after two transfers
  // Both processes have ended by now, so the folder can be read at once without waiting for it to
  // fill.
  EXPECT_EQ(Sorted(sim::LoadMemoryFolder(memory)), Sorted({kReal, kProgram}));
}

TEST_F(CliTransfers, ARefusalNamesTheVariableAndCodeAndGivesStatus1WhileTheRestGoes) {
  WriteAll("G.85G", Ti85File({kReal, kProgram}));
  const fs::path memory = Dir("memory");
  const std::string cable = (scratch.Path() / "cable").string();
  Child calcsim(CALCSIM_BINARY, {"ti85", "--wire", cable, "--dir", memory.string(), "--transfers", "1",
                                 "--refuse", kReal.name + "=3"},
                scratch.Path(), "calcsim");
  Child calcport(CALCPORT_BINARY, {"send", "--com1", "wire:" + cable, "G.85G", "--timeout", "5"},
                 scratch.Path(), "calcport");
  // Status 1 reports the refusal even though the program was still sent; the summary counts the
  // one variable that went, not the two in the file.
  EXPECT_EQ(calcport.Wait(), 1) << calcport.Err();
  EXPECT_THAT(calcport.Err(), HasSubstr(kReal.name + ": out of memory (refusal code 3)"));
  EXPECT_THAT(calcport.Err(), ::testing::EndsWith("1 variable sent\n"));
  EXPECT_EQ(calcsim.Wait(), 0) << calcsim.Err();
  EXPECT_EQ(sim::LoadMemoryFolder(memory), std::vector<sim::Variable>{kProgram});
}

TEST_F(CliTransfers, ACalculatorThatAnswersAmissStopsTheSendWithWhatCameAndStatus1) {
  WriteAll("G.85G", Ti85File({kReal, kProgram}));
  struct Case {
    std::vector<std::string> fault;
    int status;
    std::string message;  // empty: none
    std::string summary;
  };
  // A packet is sent once and repeated at most three times. One checksum error is therefore cured
  // by the first repeat and the send succeeds, while four errors use up the original and its three
  // repeats and stop it. The random case gives just the start of the message, because what follows
  // depends on the bytes that came.
  const Case cases[] = {
      {{"--checksum-errors", "1"}, 0, "", "2 variables sent\n"},
      {{"--checksum-errors", "4"},
       1,
       "G.85G: The calculator found a checksum error in the header of \"A\" 4 times; it was sent "
       "again 3 times. The transfer was stopped.",
       "0 variables sent\n"},
      {{"--wrong-reply", "56"},
       1,
       "G.85G: The calculator answered the header of \"A\" with an acknowledgement (85 56 00 00) "
       "where a clear-to-send or a refusal belongs. The transfer was stopped.",
       "0 variables sent\n"},
      {{"--random", "300"}, 1, "G.85G: The calculator answered the header of \"A\" with ", "0 variables sent\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault[0] + " " + c.fault[1]);
    // The memory folder and the cable file share a number; n is raised on the next line, after
    // both have used it.
    const fs::path memory = Dir("memory" + std::to_string(n));
    const std::string cable = (scratch.Path() / ("cable" + std::to_string(n++))).string();
    std::vector<std::string> args = {"ti85", "--wire", cable, "--dir", memory.string(),
                                     "--transfers", "1", "--timeout", "300"};
    args.insert(args.end(), c.fault.begin(), c.fault.end());
    Child calcsim(CALCSIM_BINARY, args, scratch.Path(), "calcsim");
    Child calcport(CALCPORT_BINARY, {"send", "--com1", "wire:" + cable, "G.85G", "--timeout", "5"},
                   scratch.Path(), "calcport");
    EXPECT_EQ(calcport.Wait(), c.status) << calcport.Err();
    if (!c.message.empty()) {
      EXPECT_THAT(calcport.Err(), HasSubstr("calcport: " + c.message));
    }
    EXPECT_THAT(calcport.Err(), ::testing::EndsWith(c.summary));
    // The calculator's own exit status and its memory are checked just for the case that
    // completes; the others end with the transfer broken off.
    if (c.status == 0) {
      EXPECT_EQ(calcsim.Wait(), 0) << calcsim.Err();
      EXPECT_EQ(Sorted(sim::LoadMemoryFolder(memory)), Sorted({kReal, kProgram}));
    }
  }
}

// What the full screen's Receive stores: the same receive run on a console nobody sees.
void FullScreenReceive(const std::string& model, bool group, const fs::path& into) {
  config::PortOptions options;
  // Each COM entry is pointed at the simulated calculator, so it does not matter which of them the
  // default port type selects.
  for (std::string& port : options.com) port = "sim:" + model;
  auto io = config::MakePortIo(options);
  terminal::HeadlessTerminal terminal;
  terminal::Console console(terminal);
  link::ConsoleLinkHost host(console);
  // The port, the console and the host are declared before the link that is built on them, so they
  // are destroyed after it.
  link::Link link(*io, host);
  link::SetupPort(link);
  // The receive call takes no directory, so its files go to the current one. It is switched for
  // the call and put back afterwards, because the calling test goes on to check relative names in
  // the scratch directory.
  const fs::path previous = fs::current_path();
  fs::current_path(into);
  receive::ReceiveVariables(link, console, "G", group);
  fs::current_path(previous);
}

TEST_F(CliTransfers, ReceiveStoresTheFilesOfTheFullScreenReceive) {
  for (const std::string model : {"ti82", "ti85", "ti92"}) {
    for (const bool group : {false, true}) {
      const std::string name = model + (group ? "-group" : "-single");
      const fs::path here = Dir(name + "-cli");
      const fs::path there = Dir(name + "-full");
      std::vector<std::string> args = {"receive", "--virtual", model, "--dir", here.string()};
      if (group) args.insert(args.end(), {"--group", "G"});
      const Outcome run = Calcport(args);
      EXPECT_EQ(run.status, 0) << name << "\n" << run.err;
      EXPECT_THAT(run.err, HasSubstr("variables received into " + here.string())) << name;
      FullScreenReceive(model, group, there);
      // Two empty directories would also be equal, so the comparison on the next line means
      // something only if the reference run stored files.
      EXPECT_FALSE(Files(there).empty()) << name;
      EXPECT_EQ(Files(here), Files(there)) << name;
    }
  }
  EXPECT_FALSE(fs::exists("G.85G"));  // nothing outside --dir
}

// An earlier file of a received file's name is kept as NAME.bak and named on the summary line;
// --overwrite replaces it and leaves the backups alone.
TEST_F(CliTransfers, ReceiveKeepsEarlierFilesAsBakUnlessToldToOverwrite) {
  const std::string into = Dir("d").string();
  const std::vector<std::string> receive = {"receive", "--virtual", "ti85", "--dir", into};
  ASSERT_EQ(Calcport(receive).status, 0);
  const Bytes real = ReadAll(into + "/A.85N");
  const Bytes message = ReadAll(into + "/MSG.85S");
  // Altered contents show which version ends up where: the backup must hold "old", the file that
  // was in place, and not the newly received bytes.
  WriteAll(into + "/A.85N", Text("old"));
  const Outcome again = Calcport(receive);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.err, HasSubstr("kept the earlier A.85N as A.85N.bak"));
  EXPECT_THAT(again.err, HasSubstr("3 variables received into " + into +
                                   "; earlier files kept as A.85N.bak, MSG.85S.bak, PROG1.85P.bak"));
  EXPECT_EQ(ReadAll(into + "/A.85N.bak"), Text("old"));
  EXPECT_EQ(ReadAll(into + "/MSG.85S.bak"), message);

  // A third version tells the two outcomes apart. Had --overwrite made a backup, A.85N.bak would
  // now hold "older"; it must still hold "old", while A.85N is back to the received contents.
  WriteAll(into + "/A.85N", Text("older"));
  std::vector<std::string> overwrite = receive;
  overwrite.push_back("--overwrite");
  const Outcome replaced = Calcport(overwrite);
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_THAT(replaced.err, Not(HasSubstr("kept")));
  EXPECT_EQ(ReadAll(into + "/A.85N.bak"), Text("old"));
  EXPECT_EQ(ReadAll(into + "/A.85N"), real);
  // Three received files and their three backups from the second receive; the overwriting run adds
  // none.
  EXPECT_EQ(Files(into).size(), 6u);
}

TEST_F(CliTransfers, ConvertWritesBesideTheInputWhatTheFullScreenConvertWrites) {
  WriteAll(Dir("in").string() + "/P.92P", Ti92Indexed({kTiProgram, kTiExpression}));
  WriteAll("in/R.92@", Ti92Records({kTiExpression}));
  WriteAll("in/note.txt", Text("one\r\ntwo\n"));
  const Outcome run = Calcport({"convert", "in/P.92P", "in/R.92@", "in/note.txt", "--name", "memo"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("3 files converted"));
  EXPECT_EQ(run.out, "in/P.92_\nin/R.92_\nin/note.92_\n") << "the files written, on standard output";

  const fs::path full = Dir("full");
  // The inputs are copied to a second directory so that the full screen's converter writes its
  // outputs there and the two sets can be compared as whole directories.
  for (const char* name : {"P.92P", "R.92@", "note.txt"}) fs::copy_file(fs::path("in") / name, full / name);
  fs::current_path(full);
  for (const char* name : {"P.92P", "R.92@", "note.txt"}) {
    // Each file gets a terminal and console of its own. The name is typed ahead for the question a
    // text file brings, and keys that another kind of file leaves unread cannot spill over into
    // the next conversion.
    terminal::HeadlessTerminal terminal;
    terminal::Console console(terminal);
    terminal.Type("memo\r");
    convert::ConvertFile(console, name);
  }
  // The relative name "in" on the next line is valid from the scratch directory and not from the
  // one the conversions ran in.
  fs::current_path(scratch.Path());
  EXPECT_EQ(Files("in"), Files(full));
  // Three inputs and three outputs; the equality above would also hold if neither converter had
  // written anything.
  EXPECT_EQ(Files("in").size(), 6u);
}

TEST_F(CliTransfers, ConvertReplacesAnEarlierOutputAsAFreshConversionWouldWriteIt) {
  WriteAll("P.92P", Ti92Indexed({kTiProgram}));
  WriteAll("note.txt", Text("one\r\n"));
  ASSERT_EQ(Calcport({"convert", "P.92P", "note.txt"}).status, 0);
  const Bytes program = ReadAll("P.92_");
  const Bytes note = ReadAll("note.92_");
  // The first outputs are kept in memory and the files spoiled, so the second run has to produce
  // them anew. Comparing all the bytes would also catch an output appended to the old text.
  WriteAll("P.92_", Text("old"));
  WriteAll("note.92_", Text("old"));
  const Outcome again = Calcport({"convert", "P.92P", "note.txt"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_THAT(again.err, HasSubstr("2 files converted"));
  EXPECT_EQ(ReadAll("P.92_"), program);
  EXPECT_EQ(ReadAll("note.92_"), note);
}

TEST_F(CliTransfers, ATextFileWithoutAVariableNameIsAUsageError) {
  WriteAll(".txt", Text("one\r\n"));
  WriteAll("note.txt", Text("one\r\n"));
  const fs::path memory = Dir("memory");
  // There are two ways to end up without a name: a file called .txt has nothing before its
  // extension, and --name can be given an empty string. Both are tried with send and with convert,
  // and either of the two messages below will do.
  const std::vector<std::vector<std::string>> cases = {
      {"send", "--virtual", "ti92", "--sim-dir", memory.string(), ".txt"},
      {"send", "--virtual", "ti92", "--sim-dir", memory.string(), "--name", "", "note.txt"},
      {"convert", ".txt"},
      {"convert", "--name", "", "note.txt"},
  };
  for (const std::vector<std::string>& args : cases) {
    const Outcome run = Calcport(args);
    EXPECT_EQ(run.status, 2) << args.back() << " " << args.size();
    EXPECT_THAT(run.err, ::testing::AnyOf(HasSubstr("give --name NAME"),
                                          HasSubstr("a variable name cannot be empty")));
  }
  // The command line is turned down before anything is sent or written, so neither the memory
  // folder nor an output file may show a trace.
  EXPECT_TRUE(fs::is_empty(memory));
  EXPECT_FALSE(fs::exists("note.92_"));
  EXPECT_FALSE(fs::exists(".92_"));
}

TEST_F(CliTransfers, AWritePastTheFileSizeLimitFailsWithItsReason) {
  const fs::path memory = Dir("memory");
  // The 6000 bytes of contents cannot fit under the limit of 4096 bytes given to the child below.
  // This process writes the memory file itself, outside that limit.
  sim::WriteMemoryFile(memory, Var("BIG", 0x12, Bytes(6000, 0x41)));
  const fs::path into = Dir("into");
  Child calcport(CALCPORT_BINARY,
                 {"receive", "--virtual", "ti85", "--sim-dir", memory.string(), "--dir",
                  into.string()},
                 scratch.Path(), "calcport", 4096);
  // By default SIGXFSZ ends a process that writes past its file size limit. An exit status of 1
  // shows that calcport outlives the signal and gets the error from the write, which it can then
  // report with the file's name.
  EXPECT_EQ(calcport.Wait(), 1) << "ended by SIGXFSZ instead of the write's error";
  EXPECT_THAT(calcport.Err(), HasSubstr("calcport: BIG.85P: File too large"));
}

TEST_F(CliTransfers, ANoticeOfTheConverterIsTheMessage) {
  // 40000 characters are well beyond the 32747 bytes named in the message, so the encoder has to
  // refuse the text.
  WriteAll("long.txt", Text(std::string(40000, 'x')));
  const Outcome run = Calcport({"convert", "long.txt", "--name", "long"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("calcport: long.txt: The text encodes to more than 32747 bytes."));
  EXPECT_FALSE(fs::exists("long.92_"));
}

TEST_F(CliTransfers, AFileRefusedOverAnEarlierOutputFailsAndKeepsThatOutput) {
  WriteAll("long.txt", Text(std::string(40000, 'x')));
  // An earlier output is normally replaced by a conversion. Here the text is refused, so the
  // replacement must not have begun: the old file has to survive with its contents.
  WriteAll("long.92_", Text("earlier"));
  const Outcome run = Calcport({"convert", "long.txt", "--name", "long"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("calcport: long.txt: The text encodes to more than 32747 bytes."));
  EXPECT_THAT(run.err, HasSubstr("0 files converted"));
  EXPECT_EQ(ReadAll("long.92_"), Text("earlier"));
}

TEST_F(CliTransfers, TimeoutEndsAWaitForASilentCalculator) {
  WriteAll("A.85N", Ti85File({kReal}));
  const std::string cable = "wire:" + (scratch.Path() / "cable").string();
  // A Graph Link on a pseudo-terminal too: its waits sleep on the device.
  const sim::PseudoTerminal pty;
  // Nothing answers on either device, as no calculator is started. The send waits for a reply and
  // the receive for a first packet, so both kinds of wait are tried on both kinds of cable.
  for (const auto& [device, portType] : {std::pair{cable, "1"}, std::pair{pty.SlavePath(), "6"}}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"send", "A.85N"}, std::vector<std::string>{"receive"}}) {
      std::vector<std::string> all = args;
      all.insert(all.end(), {"--com1", device, "--port-type", portType, "--timeout", "0.3"});
      const auto start = std::chrono::steady_clock::now();
      const Outcome run = Calcport(all);
      const std::string what = args[0] + " on " + device;
      // Ten times the time-out leaves room for a slow machine and still catches a wait that never
      // ends.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << what;
      EXPECT_EQ(run.status, 1) << what;
      EXPECT_THAT(run.err, HasSubstr("no answer from the calculator for 0.3 s")) << what;
    }
  }
}

TEST_F(CliTransfers, ATransferThatGoesOnOutlastsItsTimeout) {
  // Four variables are needed for the timing: four pauses of 150 ms add up to 600 ms, above the
  // time-out of 500 ms, though a single pause is far below it. A time-out measured from the start
  // of the transfer would break it off.
  std::vector<sim::Variable> large;
  for (const char* name : {"L1", "L2", "L3", "L4"}) {
    Bytes contents(10000);
    // The bytes vary with their position, running through all 256 values before they repeat, so a
    // lost or shifted block would show in the comparison.
    for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<uint8_t>(i * 7);
    large.push_back(Var(name, 0x04, contents));
  }
  WriteAll("L.85G", Ti85File(large));
  const fs::path memory = Dir("memory");
  const std::string cable = (scratch.Path() / "cable").string();
  // The calculator thinks 150 ms before each clear-to-send: every pause is well inside the
  // time-out, the whole transfer well beyond it.
  Child calcsim(CALCSIM_BINARY, {"ti85", "--wire", cable, "--dir", memory.string(), "--transfers", "1",
                                 "--cts-pause", "150"},
                scratch.Path(), "calcsim");
  const auto start = std::chrono::steady_clock::now();
  const Outcome run = Calcport({"send", "--com1", "wire:" + cable, "--port-type", "1", "--timeout", "0.5", "L.85G"});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.status, 0) << run.err;
  // If the whole transfer had fitted into the time-out, its success would say nothing about the
  // time-out starting again.
  EXPECT_GT(took, std::chrono::milliseconds(500)) << "the transfer was too short to show anything";
  EXPECT_EQ(calcsim.Wait(), 0);
  EXPECT_EQ(Sorted(sim::LoadMemoryFolder(memory)), Sorted(large));
}

TEST_F(CliTransfers, ASignalDuringAWaitStopsTheTransferWithTheLinesReleased) {
  for (const int signal : {SIGINT, SIGTERM}) {
    const fs::path into = Dir("into" + std::to_string(signal));
    const std::string cable = (scratch.Path() / ("cable" + std::to_string(signal))).string();
    Child calcport(CALCPORT_BINARY, {"receive", "--com1", "wire:" + cable, "--dir", into.string(),
                                     "--group", "G"},
                   scratch.Path(), "calcport");
    // No calcsim runs in this test, so the cable file appears when calcport opens its end.
    // Signalling earlier could reach the process before it is ready to handle the signal.
    ASSERT_TRUE(Eventually([&] { return fs::exists(cable); }, std::chrono::milliseconds(5000)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well into the wait
    calcport.Signal(signal);
    EXPECT_EQ(calcport.Wait(), 128 + signal) << "130 after SIGINT, 143 after SIGTERM";
    EXPECT_THAT(calcport.Err(), HasSubstr("calcport: receive: interrupted")) << signal;
    const Bytes lines = ReadAll(cable);
    // The next line reads the first byte, so a cable file of another size must stop the test here.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], 3) << "the PC end holds a line";
  }
}

TEST_F(CliTransfers, ASignalInTheMiddleOfAReceiveLeavesTheStoredFilesWhole) {
  const std::string cable = (scratch.Path() / "cable").string();
  const fs::path into = Dir("into");
  // The calculator sends its sample variables and falls silent inside the second one.
  Child calcsim(CALCSIM_BINARY, {"ti85", "--wire", cable, "--send", "--silent-after", "60"},
                scratch.Path(), "calcsim");
  Child calcport(CALCPORT_BINARY, {"receive", "--com1", "wire:" + cable, "--dir", into.string()},
                 scratch.Path(), "calcport");
  const fs::path first = into / (sim::SampleVariables(sim::Model::Ti85)[0].name + ".85N");
  // A file that exists may still be empty, so its size is checked as well. The pause that follows
  // gives the receive time to get into the second variable, where the calculator has gone silent.
  ASSERT_TRUE(Eventually([&] { return fs::exists(first) && fs::file_size(first) > 0; },
                         std::chrono::milliseconds(5000)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  calcport.Signal(SIGINT);
  EXPECT_EQ(calcport.Wait(), 130);
  EXPECT_THAT(calcport.Err(), HasSubstr("calcport: receive: interrupted"));
  // The stored file must equal, byte for byte, one built from the same sample variable, which a
  // file cut short by the signal would not.
  EXPECT_EQ(ReadAll(first.string()), Ti85File({sim::SampleVariables(sim::Model::Ti85)[0]}));
  EXPECT_EQ(calcport.Out(), first.string() + "\n") << "the file stored before the signal is told";
}

// Whether every byte is printable ASCII or a line's end: a byte such as ESC or 0x9B (CSI to a
// terminal that takes 8-bit controls) would act on the terminal that shows the messages.
bool PrintableLines(const std::string& text) {
  // Besides the newline, 0x20 to 0x7E is accepted. Tabs, carriage returns and 0x7F are rejected
  // too, so a progress bar redrawn with a carriage return would also fail the check.
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '\n' || (byte >= 0x20 && byte < 0x7F);
  });
}

TEST_F(CliTransfers, AReceiveTellsHostileNamesEscapedAndFailsWhenNothingCameFromACalculator) {
  // A name that would clear the screen and switch character sets if it reached the terminal.
  const sim::Variable hostile = Var(std::string("\x9B" "2J\x1B(0", 6), 0x12, Hex("02 00 D6 00"));
  // Of the name's six bytes, 0x9B and 0x1B must be shown as escapes and the other four as they
  // are. The literal above is split after \x9B because a hex escape would otherwise take in the 2
  // that follows.
  const std::string shown = "\\x9B2J\\x1B(0";
  struct Case {
    const char* what;
    std::vector<std::string> calcsim;  // beyond the model, the cable and the memory
    int status;
    std::vector<std::string> told;
  };
  // The name is shown along three paths: the normal progress line, a repeated request for a
  // damaged header that is given up after the third arrival, and a first packet from a foreign
  // machine id, where nothing is received. The escaping must hold in error messages as well as in
  // progress lines.
  const Case cases[] = {
      {"received", {}, 0, {shown + "  type 0x12", "1 variable received"}},
      {"every checksum off", {"--bad-checksum"}, 1,
       {"checksum error in the variable header of \"" + shown + "\", asked for it again",
        "The variable header of \"" + shown + "\" came 3 times"}},
      {"another machine", {"--machine-id", "84"}, 1,
       {"nothing received: the first packet came from machine id 0x84", "0 variables received"}},
  };
  for (const Case& c : cases) {
    const fs::path memory = Dir(std::string("memory-") + c.what);
    const fs::path into = Dir(std::string("into-") + c.what);
    // The folder has to hold the variable before calcsim starts, since it is the memory that
    // calcsim is told to send.
    sim::WriteMemoryFile(memory, hostile);
    const std::string cable = (scratch.Path() / (std::string("cable-") + c.what)).string();
    std::vector<std::string> args = {"ti85", "--wire", cable, "--dir", memory.string(), "--send"};
    args.insert(args.end(), c.calcsim.begin(), c.calcsim.end());
    Child calcsim(CALCSIM_BINARY, args, scratch.Path(), std::string("calcsim-") + c.what);
    Child calcport(CALCPORT_BINARY,
                   {"receive", "--com1", "wire:" + cable, "--dir", into.string(), "--timeout", "5"},
                   scratch.Path(), std::string("calcport-") + c.what);
    EXPECT_EQ(calcport.Wait(), c.status) << c.what << "\n" << calcport.Err();
    const std::string err = calcport.Err();
    for (const std::string& line : c.told) EXPECT_THAT(err, HasSubstr(line)) << c.what;
    EXPECT_TRUE(PrintableLines(err)) << c.what << "\n" << err;
  }
}

TEST_F(CliTransfers, ADamagedFileFailsWithItsNameAndReason) {
  Bytes cut = Ti85File({kReal, kProgram});
  // Eight bytes are more than the six of PROG1's contents, so the file ends before the reader has
  // all that its headers announce.
  cut.resize(cut.size() - 8);
  WriteAll("G.85G", cut);
  const fs::path memory = Dir("memory");
  const Outcome run = Calcport({"send", "--virtual", "ti85", "--sim-dir", memory.string(), "G.85G"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("calcport: G.85G: unexpected end of file"));
  // A missing file gives status 1 like a damaged one: the command line is well formed, and it is
  // the file that fails.
  const Outcome missing = Calcport({"send", "--virtual", "ti85", "none.85N"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.err, HasSubstr("calcport: none.85N: No such file or directory"));
}

}  // namespace
}  // namespace calcport::testing
