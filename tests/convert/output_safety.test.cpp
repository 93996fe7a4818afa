// What Convert leaves at its output's name: never a partial stream, never a write through a
// link planted there.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "convert/convert.h"
#include "platform/os/errors.h"
#include "send/send_rig.h"

namespace calcport::convert {
namespace {

using namespace calcport::testing;
namespace fs = std::filesystem;

struct ConvertOutput : ::testing::Test {
  ScratchDirectory scratch;
  terminal::HeadlessTerminal terminal;
  terminal::Console console{terminal};

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch.Path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ConvertOutput, ALinkPlantedAtTheOutputIsReplacedAndItsTargetLeftAlone) {
  // A symbolic link, and a second name of a file outside the directory.
  for (const bool hard : {false, true}) {
    const fs::path target = scratch.Root() / (hard ? "other" : "victim");
    WriteFile(target, Bytes(3, 0xEE));
    fs::remove("PROG.92_");
    if (hard)
      fs::create_hard_link(target, "PROG.92_");
    else
      fs::create_symlink(target, "PROG.92_");
    WriteFile("PROG.92P", Ti92Indexed({Var("a", 0x12, Bytes(3, 1))}));
    terminal.Type("y");  // replace what is there
    ConvertFile(console, "PROG.92P");
    EXPECT_FALSE(fs::is_symlink("PROG.92_"));
    EXPECT_EQ(fs::hard_link_count("PROG.92_"), 1u);
    EXPECT_GT(ReadFile("PROG.92_").size(), 6u);
    EXPECT_EQ(ReadFile(target), Bytes(3, 0xEE));
    EXPECT_EQ(Files(), (std::vector<std::string>{"PROG.92P", "PROG.92_"}));
  }
}

TEST_F(ConvertOutput, AFileSizeLimitLeavesNoPartialOutputAndTheEarlierOneWhole) {
  const Bytes earlier = Hex("04 00 89 92 00 00");
  WriteFile("PROG.92_", earlier);
  std::vector<sim::Variable> variables;
  for (int i = 0; i < 8; ++i)
    variables.push_back(Var("v" + std::to_string(i), 0x0C, Bytes(30000, 1)));
  WriteFile("PROG.92@", Ti92Records(variables));
  // In a child process, whose limit and signals the test process does not share.
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG, as the program has it
    const rlimit limit{100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
    terminal.Type("y");  // replace the earlier output
    try {
      ConvertFile(console, "PROG.92@");
    } catch (const os::FileError& error) {
      _exit(error.Reason() == "File too large" ? 3 : 4);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(ReadFile("PROG.92_"), earlier);
  EXPECT_EQ(Files(), (std::vector<std::string>{"PROG.92@", "PROG.92_"}));
}

}  // namespace
}  // namespace calcport::convert
