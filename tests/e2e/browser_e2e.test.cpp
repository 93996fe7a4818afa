// The file browser in the real program on a pseudo-terminal: walking into a directory, picking a
// file there, sending it, and coming back to that directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "e2e/pty_harness.h"

namespace calcport::e2e {
namespace {

namespace fs = std::filesystem;

class TemporaryTree {
 public:
  TemporaryTree() {
    std::string pattern = (fs::temp_directory_path() / "calcport-e2e-XXXXXX").string();
    root_ = fs::canonical(mkdtemp(pattern.data())) / "work";
    fs::create_directory(root_);
  }
  ~TemporaryTree() {
    std::error_code ignored;
    fs::remove_all(root_.parent_path(), ignored);
  }
  TemporaryTree(const TemporaryTree&) = delete;
  TemporaryTree& operator=(const TemporaryTree&) = delete;
  const fs::path& Root() const { return root_; }

 private:
  fs::path root_;
};

// Waits until `done` holds, at most five seconds.
template <typename Done>
bool Eventually(Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool HeaderShows(const VirtualScreen& screen, const std::string& directoryEnd) {
  const std::string header = screen.Row(1);
  return header.starts_with("[ENTER] to select a file") && header.ends_with(directoryEnd);
}

TEST(BrowserSession, WalksIntoADirectoryPicksAFileAndStaysThere) {
  TemporaryTree tree;
  fs::create_directory(tree.Root() / "sub");
  std::ofstream(tree.Root() / "sub" / "a-long-name.txt") << "AB\r\nC\r\n";
  std::ofstream(tree.Root() / "sub" / "OTHER.85P") << "x";
  std::ofstream(tree.Root() / "top.txt") << "x";

  PtyOptions options;
  options.workingDirectory = tree.Root().string();
  TemporaryTree memory;  // the calculator's memory folder
  PtySession session(CALCPORT_BINARY, {"--virtual", "ti92", "--sim-dir", memory.Root().string()},
                     80, 25, options);
  ASSERT_TRUE(session.WaitForText("F10")) << session.ScreenText();

  session.Send(keys::F1);
  // The rows arrive one after another: the wait is for the last of them.
  ASSERT_TRUE(session.WaitFor([&](const VirtualScreen& s) {
    return HeaderShows(s, tree.Root().filename().string()) && s.Row(3).starts_with("sub") &&
           s.Row(4).starts_with("top      txt");
  })) << session.ScreenText();
  EXPECT_TRUE(session.ScreenRow(2).starts_with("<PARENT>")) << session.ScreenText();

  session.Send(keys::Down);
  session.WaitForQuiet(50);
  session.Send(keys::Enter);
  ASSERT_TRUE(session.WaitFor([](const VirtualScreen& s) {
    return HeaderShows(s, "/sub") && s.Row(4).starts_with("a-long-n txt");
  })) << session.ScreenText();
  EXPECT_TRUE(session.ScreenRow(3).starts_with("OTHER    85P")) << session.ScreenText();
  // The listing shows names cut to 8.3; the full name appears only where the name went.
  EXPECT_FALSE(session.Screen().Contains("a-long-name.txt"));

  session.Send(keys::Down);
  session.WaitForQuiet(50);
  session.Send(keys::Down);
  session.WaitForQuiet(50);
  session.Send(keys::Enter);
  // The send command got the name of a text file: it asks for the variable name...
  ASSERT_TRUE(session.WaitForText("Var name")) << session.ScreenText();
  session.Send("memo");
  session.Send(keys::Enter);
  // ...and the calculator keeps the text of the file under that name, so the name that reached
  // the send command was the full one, in the directory the browser left current.
  const fs::path kept = memory.Root() / "memo.0B.var";
  const std::string contents = {0x00, 0x08, 0x20, 'A', 'B', 0x0D, 0x20, 'C', 0x0D, 0x20, 0x00,
                                static_cast<char>(0xE0)};
  EXPECT_TRUE(Eventually([&] {
    std::ifstream in(kept, std::ios::binary);
    return in && std::string(std::istreambuf_iterator<char>(in), {}) == contents;
  })) << session.ScreenText();
  // The browser opens again in the directory of the chosen file.
  ASSERT_TRUE(session.WaitFor([](const VirtualScreen& s) {
    return HeaderShows(s, "/sub") && s.Row(2).starts_with("<PARENT>") && !s.Contains("Var name");
  })) << session.ScreenText();

  session.Send(keys::Esc);
  ASSERT_TRUE(session.WaitForText("Receive")) << session.ScreenText();
  session.WaitForQuiet(50);
  session.Send(keys::F10);
  EXPECT_EQ(session.WaitExit(), 0);
}

}  // namespace
}  // namespace calcport::e2e
