// Receive in the real program on a pseudo-terminal, with the built-in virtual calculator on the
// port: the files that land in the working directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/calcsim_process.h"
#include "e2e/file_wait.h"
#include "e2e/pty_harness.h"
#include "receive/receive_rig.h"
#include "sim/memory_folder.h"
#include "support/screen_text.h"

namespace calcport::e2e {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ReadFile;

// Drives the built program through its screen or command line, lets it receive from a simulated
// calculator, and compares the files left behind byte for byte. Key presses follow text seen on
// the virtual screen, so a test does not type ahead of the prompt it means to answer. The
// calculator is either the program's own virtual one, or a separate calcsim process on a wire when
// a test needs slow or broken-off sending. The working directory is a "work" folder inside a fresh
// temporary one, which leaves a private parent for the cable and for catching a file that strays
// upwards.
fs::path MakeDirectory() {
  std::string pattern = (fs::temp_directory_path() / "calcport-e2e-XXXXXX").string();
  const fs::path work = fs::canonical(mkdtemp(pattern.data())) / "work";
  fs::create_directory(work);
  return work;
}

// The two directories play the two ends: tree is where the program runs and stores, memory is what
// the simulated calculator holds. Sessions are locals of the tests, so they are destroyed, and a
// child still running is killed, before the destructor removes the directories. It removes the
// parents, since MakeDirectory returns the inner folder.
struct ReceiveE2e : ::testing::Test {
  fs::path tree = MakeDirectory();
  fs::path memory = MakeDirectory();
  ~ReceiveE2e() override {
    // The error_code overloads keep a failed removal from throwing out of the destructor, which
    // would end the whole test run.
    std::error_code ignored;
    fs::remove_all(tree.parent_path(), ignored);
    fs::remove_all(memory.parent_path(), ignored);
  }

  // Variables a test adds to memory have to be written before this call, as the program starts
  // here.
  std::unique_ptr<PtySession> Start(const std::string& model) {
    PtyOptions options;
    options.workingDirectory = tree.string();
    auto session = std::make_unique<PtySession>(
        CALCPORT_BINARY, std::vector<std::string>{"--virtual", model, "--sim-dir", memory.string()},
        80, 25, options);
    // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a failed wait
    // the caller still gets the session, and its own waits fail next.
    EXPECT_TRUE(session->WaitForText("F10")) << session->ScreenText();
    return session;
  }

  // Waits until the files exist with exactly these bytes.
  bool FilesBecome(const std::vector<std::pair<std::string, Bytes>>& files, int timeoutMs = 8000) {
    // The e2e:: is needed: inside the class the plain name finds this member, which hides the free
    // function.
    return e2e::FilesBecome(tree, files, std::chrono::milliseconds(timeoutMs));
  }

  // Sorted because directory_iterator gives no fixed order and the tests compare with ElementsAre.
  // The order is by byte, so capitals come first: "File.tmp" stands before "mine.85G".
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tree)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Tests call this before Files(), so that the listing is taken once the program has exited. A
  // failed ASSERT here returns from this helper only; the calling test goes on.
  static void BackAtTheMainScreenAndQuit(PtySession& session) {
    ASSERT_TRUE(session.WaitFor([](const VirtualScreen& s) {
      return s.Row(5).find("Receive") != std::string::npos && !s.Contains("RECEIVING");
    })) << session.ScreenText();
    EXPECT_FALSE(session.Screen().Contains("Transmit Error"));
    // Lets the redraw after the receive settle before the key is sent.
    session.WaitForQuiet(50);
    session.Send(keys::F10);
    EXPECT_EQ(session.WaitExit(), 0);
  }
};

// The exact listing at the end also proves that this way of receiving leaves no File.tmp, unlike a
// group receive.
TEST_F(ReceiveE2e, IndividualFilesGetOneTi85FilePerVariable) {
  auto session = Start("ti85");
  session->Send(keys::F2);
  ASSERT_TRUE(session->WaitForText("2 - to Individual file")) << session->ScreenText();
  session->Send("2");
  const auto samples = sim::SampleVariables(sim::Model::Ti85);
  EXPECT_TRUE(FilesBecome({{"A.85N", testing::Ti85FileOf({samples[0]})},
                           {"MSG.85S", testing::Ti85FileOf({samples[1]})},
                           {"PROG1.85P", testing::Ti85FileOf({samples[2]})}}))
      << session->ScreenText();
  BackAtTheMainScreenAndQuit(*session);
  EXPECT_THAT(Files(), ::testing::ElementsAre("A.85N", "MSG.85S", "PROG1.85P"));
}

TEST_F(ReceiveE2e, AGroupFileGathersEveryVariableUnderTheTypedName) {
  auto session = Start("ti85");
  session->Send(keys::F2);
  ASSERT_TRUE(session->WaitForText("1 - to Group file")) << session->ScreenText();
  session->Send("1");
  ASSERT_TRUE(session->WaitForText("Group Name")) << session->ScreenText();
  session->Send("mine");
  session->Send(keys::Enter);
  const auto samples = sim::SampleVariables(sim::Model::Ti85);
  // Two files are expected: the group under the typed name with .85G added, and the work file
  // File.tmp, which stays after a successful receive.
  EXPECT_TRUE(FilesBecome({{"mine.85G", testing::Ti85FileOf(samples)},
                           {"File.tmp", testing::Concat({testing::Ti85Front(), testing::Ti85Entries(samples)})}}))
      << session->ScreenText();
  BackAtTheMainScreenAndQuit(*session);
  EXPECT_THAT(Files(), ::testing::ElementsAre("File.tmp", "mine.85G"));
}

// The terminal's bracketed paste: the pasted name goes into the prompt as text, its line break
// ends nothing, and nothing of it runs as a key on the main screen.
TEST_F(ReceiveE2e, ANamePastedIntoTheGroupNamePromptIsTextAndNotKeys) {
  auto session = Start("ti85");
  session->Send(keys::F2);
  ASSERT_TRUE(session->WaitForText("1 - to Group file")) << session->ScreenText();
  session->Send("1");
  ASSERT_TRUE(session->WaitForText("Group Name")) << session->ScreenText();
  // The paste holds "pa", a line break and "se". The "d" typed afterwards makes the name "pad", so
  // the prompt is still open after the break and what follows the break is dropped. Had the break
  // acted as Enter, the file would be pa.85G.
  session->Send("\x1b[200~pa\r\nse\x1b[201~");
  ASSERT_TRUE(session->WaitForText("pa")) << session->ScreenText();
  session->Send("d");
  session->Send(keys::Enter);
  const auto samples = sim::SampleVariables(sim::Model::Ti85);
  EXPECT_TRUE(FilesBecome({{"pad.85G", testing::Ti85FileOf(samples)}})) << session->ScreenText();
  BackAtTheMainScreenAndQuit(*session);
  EXPECT_THAT(Files(), ::testing::ElementsAre("File.tmp", "pad.85G"));
}

// A second receive of the same variables keeps the first one's files, and the rows under the
// function keys say where.
TEST_F(ReceiveE2e, ASecondReceiveKeepsTheEarlierFilesAndTheSummarySaysSo) {
  auto session = Start("ti85");
  const auto samples = sim::SampleVariables(sim::Model::Ti85);
  for (int round = 0; round < 2; ++round) {
    session->Send(keys::F2);
    ASSERT_TRUE(session->WaitForText("2 - to Individual file")) << session->ScreenText();
    session->Send("2");
    ASSERT_TRUE(session->WaitForText("as A.85N, MSG.85S, PROG1.85P")) << session->ScreenText();
    // Both rounds receive the same variables, so a backup would look just like a new file. Four
    // bytes of 0xEE mark the first round's A.85N, and finding them in A.85N.bak shows that the old
    // file was moved aside and not written anew.
    if (round == 0) testing::WriteFile(tree / "A.85N", Bytes(4, 0xEE));
  }
  ASSERT_TRUE(session->WaitForText("Kept the earlier files as A.85N.bak, MSG.85S.bak,"))
      << session->ScreenText();
  EXPECT_TRUE(session->Screen().Contains("PROG1.85P.bak")) << session->ScreenText();
  EXPECT_EQ(ReadFile(tree / "A.85N.bak"), Bytes(4, 0xEE));
  EXPECT_EQ(ReadFile(tree / "A.85N"), testing::Ti85FileOf({samples[0]}));
  BackAtTheMainScreenAndQuit(*session);
  EXPECT_THAT(Files(), ::testing::ElementsAre("A.85N", "A.85N.bak", "MSG.85S", "MSG.85S.bak",
                                              "PROG1.85P", "PROG1.85P.bak"));
}

// The slash in the name is stored as %2F, which turns "../escape" into the plain file name
// "..%2Fescape.92_". The last check looks in the parent directory, where the unescaped path would
// have led.
TEST_F(ReceiveE2e, ATi92VariableWithAPathForANameStaysInTheWorkingDirectory) {
  const sim::Variable hostile{"../escape", 0x12, Bytes(12, 0x42)};
  sim::WriteMemoryFile(memory, hostile);
  auto session = Start("ti92");
  session->Send(keys::F2);
  ASSERT_TRUE(session->WaitForText("2 - to Individual file")) << session->ScreenText();
  session->Send("2");
  std::vector<Bytes> blocks = testing::VariableBlocks(sim::Model::Ti92, hostile);
  blocks.push_back({0x89, 0x92, 0x00, 0x00});
  Bytes file;
  // Each block is preceded by its length in two bytes, low byte first; the end block of 4 bytes
  // becomes 04 00 89 92 00 00. The high byte is a fixed 0, so this holds only for blocks under 256
  // bytes.
  for (const Bytes& b : blocks) file = testing::Concat({file, {static_cast<uint8_t>(b.size()), 0}, b});
  EXPECT_TRUE(FilesBecome({{"..%2Fescape.92_", file}})) << session->ScreenText();
  BackAtTheMainScreenAndQuit(*session);
  EXPECT_THAT(Files(), ::testing::ElementsAre("..%2Fescape.92_", "notes.92_", "prog1.92_", "x.92_"));
  EXPECT_FALSE(fs::exists(tree.parent_path() / "escape.92_"));
}

TEST_F(ReceiveE2e, ALargeVariableShowsItsBytesGrowAndTheSummaryNamesTheDirectory) {
  if (std::string(CALCSIM_BINARY).empty()) GTEST_SKIP() << "calcsim is not built";
  const sim::Variable big{"BIG", 0x12, Bytes(30000, 0x5A)};
  sim::WriteMemoryFile(memory, big);
  // calcsim at a calculator's own pace (a tenth of a millisecond a byte: about 3 s for the
  // variable), so that the figure has time to move whatever the speed of the machine.
  const std::string cable = (tree.parent_path() / "cable").string();
  // calcsim holds back until StartSend, which is called once the receive window is up, so the
  // first figures are not missed.
  Calcsim calcsim({"ti85", "--wire", cable, "--dir", memory.string(), "--send-on-input",
                   "--timeout", "20000", "--byte-pause", "100"});
  ASSERT_TRUE(calcsim.Running());
  PtyOptions options;
  options.workingDirectory = tree.string();
  auto session = std::make_unique<PtySession>(
      CALCPORT_BINARY, std::vector<std::string>{"--com1", "wire:" + cable}, 80, 25, options);
  ASSERT_TRUE(session->WaitForText("F10")) << session->ScreenText();
  session->Send(keys::F2);
  ASSERT_TRUE(session->WaitForText("2 - to Individual file")) << session->ScreenText();
  session->Send("2");
  ASSERT_TRUE(session->WaitForText("RECEIVING")) << session->ScreenText();
  calcsim.StartSend();
  // The progress line sits on the last row inside the receive window.
  std::vector<long> figures;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Ends at the full count, when the receive window is gone, or at the deadline. A figure is kept
  // only when it differs from the one before, so two entries mean that it moved.
  while (std::chrono::steady_clock::now() < until) {
    const std::string row = session->ScreenRow(20);
    const size_t at = row.find("BIG  ");
    if (at != std::string::npos) {
      // The 5 skips "BIG" and the two blanks searched for; atol passes over further blanks and
      // stops after the digits.
      const long done = std::atol(row.c_str() + at + 5);
      if (figures.empty() || figures.back() != done) figures.push_back(done);
      if (done == 30000) break;
    }
    if (!session->Screen().Contains("RECEIVING")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The window closes as soon as the end is acknowledged, so the last figure seen may be short
  // of the whole; what counts is that it moved, and only forward.
  ASSERT_GE(figures.size(), 2u) << "the figure did not move\n" << session->ScreenText();
  EXPECT_TRUE(std::is_sorted(figures.begin(), figures.end()));
  EXPECT_LE(figures.back(), 30000);
  // Back at the main screen, with no key pressed, the summary says where the file went.
  ASSERT_TRUE(session->WaitForText("Stored in " + testing::PathInField(tree.string(), 62)))
      << session->ScreenText();
  EXPECT_TRUE(session->Screen().Contains("BIG.85P")) << session->ScreenText();
  BackAtTheMainScreenAndQuit(*session);
  EXPECT_THAT(Files(), ::testing::Contains("BIG.85P"));
}

TEST_F(ReceiveE2e, AGroupCutShortIsNamedInTheSummaryOnTheScreenAndOnTheCommandLine) {
  if (std::string(CALCSIM_BINARY).empty()) GTEST_SKIP() << "calcsim is not built";
  const std::vector<sim::Variable> variables = {{"a", 0x00, Bytes(10, 0x11)}, {"b", 0x00, Bytes(300, 0x22)}};
  for (const sim::Variable& v : variables) sim::WriteMemoryFile(memory, v);
  // Silent 8 bytes into the second variable's data packet.
  const size_t cut = testing::BytesPerVariable(sim::Model::Ti92, variables[0]) + 6 +
                     testing::VarHeaderOf(sim::Model::Ti92, variables[1]).size() + 8 + 4 + 8;
  Bytes kept;
  std::vector<Bytes> blocks = testing::VariableBlocks(sim::Model::Ti92, variables[0]);
  for (const Bytes& b : blocks) kept = testing::Concat({kept, {static_cast<uint8_t>(b.size()), 0}, b});
  const Bytes earlier(25, 0xEE);
  // The window run (FULL) comes first and the command line run (CLI) second, in the same
  // directory, so the final listing holds the files of both. Each has its own cable and its own
  // earlier file.
  for (const bool commandLine : {false, true}) {
    const std::string group = commandLine ? "CLI" : "FULL";
    testing::WriteFile(tree / (group + ".92_"), earlier);
    const std::string cable = (tree.parent_path() / ("cable-" + group)).string();
    Calcsim calcsim({"ti92", "--wire", cable, "--dir", memory.string(), "--send-on-input",
                     "--timeout", "20000", "--silent-after", std::to_string(cut)});
    ASSERT_TRUE(calcsim.Running());
    PtyOptions options;
    options.workingDirectory = tree.string();
    std::vector<std::string> args = {"--com1", "wire:" + cable};
    if (commandLine) args.insert(args.begin(), {"receive", "--group", group, "--timeout", "0.5"});
    PtySession session(CALCPORT_BINARY, args, 80, 25, options);
    if (commandLine) {
      ASSERT_TRUE(testing::Eventually([&] { return fs::exists(cable); }));
    } else {
      ASSERT_TRUE(session.WaitForText("F10")) << session.ScreenText();
      session.Send(keys::F2);
      ASSERT_TRUE(session.WaitForText("1 - to Group file")) << session.ScreenText();
      session.Send("1");
      ASSERT_TRUE(session.WaitForText("Group Name")) << session.ScreenText();
      session.Send(group);
      session.Send(keys::Enter);
      ASSERT_TRUE(session.WaitForText("RECEIVING")) << session.ScreenText();
    }
    calcsim.StartSend();
    // While the receive is still waiting, the part file holds "a" without an end block. The end
    // block is expected only after the receive is given up, as withEnd.
    ASSERT_TRUE(FilesBecome({{group + ".part.92_", kept}})) << session.ScreenText();
    const Bytes withEnd = testing::Concat({kept, {4, 0, 0x89, 0x92, 0x00, 0x00}});
    if (commandLine) {
      EXPECT_EQ(session.WaitExit(), 1);
      // The rows end to end, so that a line the terminal wrapped reads as it was written.
      std::string written;
      for (int row = 1; row <= session.Screen().Rows(); ++row) {
        std::string text = session.Screen().Row(row);
        // Row() cuts trailing blanks, so each row is padded to full width again; otherwise a blank
        // at a wrap would be lost and the search would fail. resize counts bytes, which equals
        // columns only for ASCII text.
        text.resize(static_cast<size_t>(session.Screen().Columns()), ' ');
        written += text;
      }
      EXPECT_NE(written.find(" received into " + tree.string() +
                             "; the group was cut short, what arrived is in CLI.part.92_"),
                std::string::npos)
          << session.ScreenText();
    } else {
      session.Send("q");  // the user gives up on the silent calculator
      // The summary beside the error window names the file; its words wrap where the box
      // needs them to.
      ASSERT_TRUE(session.WaitForText("FULL.part.92_")) << session.ScreenText();
      EXPECT_TRUE(session.Screen().Contains("Transmit Error")) << session.ScreenText();
    }
    // The earlier file keeps its name and its 25 bytes: a group cut short does not replace it.
    EXPECT_TRUE(FilesBecome({{group + ".92_", earlier}, {group + ".part.92_", withEnd}}))
        << session.ScreenText();
  }
  EXPECT_THAT(Files(), ::testing::ElementsAre("CLI.92_", "CLI.part.92_", "FULL.92_", "FULL.part.92_"));
}

}  // namespace
}  // namespace calcport::e2e
