// Send and Convert in the real program on a pseudo-terminal, with the built-in virtual
// calculator on the port: what the calculator keeps and what lands on disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e/pty_harness.h"
#include "formats/z80_file.h"
#include "packet/models.h"

namespace calcport::e2e {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Picks a file in the program's browser by key presses and judges the outcome by exact bytes on
// disk as well as by the screen. Each test writes its input into a fresh directory, starts the
// program there, selects the file and compares what comes out; the send tests hand the calculator
// a second directory for its memory. Screen waits stand between the steps, because the program
// draws on its own time and an early key could reach the wrong window. This class owns such a
// directory and deletes it at scope end.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "calcport-e2e-XXXXXX").string();
    path_ = fs::canonical(mkdtemp(pattern.data())) / "work";
    fs::create_directory(path_);
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    // The parent is the directory mkdtemp made, so removing it takes "work" along. The error_code
    // overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_.parent_path(), ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty, the same as a file of no bytes.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Waits until the file exists with exactly these bytes.
bool FileBecomes(const fs::path& path, const Bytes& expected, int timeoutMs = 5000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < until) {
    // Comparing the whole content makes a half-written file just another retry. The existence test
    // keeps a missing file from matching an empty expectation.
    if (fs::exists(path) && ReadFile(path) == expected) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool BrowserIn(const VirtualScreen& screen, const std::string& directoryEnd) {
  const std::string header = screen.Row(1);
  return header.starts_with("[ENTER] to select a file") && header.ends_with(directoryEnd);
}

// Expects the browser to be open: Esc must bring back the main screen before F10 can end the
// program. A failed ASSERT here leaves only this helper, not the calling test.
void Quit(PtySession& session) {
  session.Send(keys::Esc);
  ASSERT_TRUE(session.WaitForText("Receive")) << session.ScreenText();
  session.WaitForQuiet(50);
  session.Send(keys::F10);
  EXPECT_EQ(session.WaitExit(), 0);
}

// A TI-85 file holding the real number ABC: front part, one entry, checksum.
Bytes Ti85RealFile() {
  // The explicit length 10 covers the eight signature characters and two control bytes. With the
  // zero byte and 12 + 30 characters of text, the front part is 53 bytes.
  const std::string front = std::string("**TI85**\x1A\x0C", 10) + '\0' + "Grouped File" + std::string(30, ' ');
  Bytes file(front.begin(), front.end());
  const Bytes entry = {0x07, 0x00, 0x0A, 0x00, 0x00, 0x03, 'A', 'B', 'C', 0x0A, 0x00,
                       1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // The entry is 21 bytes long, so the high length byte can be a constant 0; that holds up to 255
  // bytes.
  file.push_back(static_cast<uint8_t>(entry.size()));
  file.push_back(0);
  file.insert(file.end(), entry.begin(), entry.end());
  // Only the entry is summed, not the front part or the length. Here the sum is 283 (0x011B),
  // stored low byte first as 0x1B, 0x01.
  unsigned sum = 0;
  for (uint8_t b : entry) sum += b;
  file.push_back(static_cast<uint8_t>(sum & 0xFF));
  file.push_back(static_cast<uint8_t>(sum >> 8));
  return file;
}

TEST(SendSession, ATi85FileReachesTheCalculatorsMemory) {
  // Declared before the session, so both directories outlive it.
  TemporaryDirectory tree, memory;
  WriteFile(tree.Path() / "ABC.85N", Ti85RealFile());
  PtyOptions options;
  options.workingDirectory = tree.Path().string();
  PtySession session(CALCPORT_BINARY,
                     {"--virtual", "ti85", "--sim-dir", memory.Path().string()}, 80, 25, options);
  ASSERT_TRUE(session.WaitForText("F10")) << session.ScreenText();

  session.Send(keys::F1);
  ASSERT_TRUE(session.WaitFor([&](const VirtualScreen& s) {
    return BrowserIn(s, tree.Path().filename().string()) && s.Row(3).starts_with("ABC      85N");
  })) << session.ScreenText();
  // Row 2 holds the parent entry and row 3 the file, so one Down reaches it.
  session.Send(keys::Down);
  session.WaitForQuiet(50);
  session.Send(keys::Enter);
  // The calculator keeps the real number under its name and type (0).
  EXPECT_TRUE(FileBecomes(memory.Path() / "ABC.00.var", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}))
      << session.ScreenText();
  // No error window: the browser opens again.
  ASSERT_TRUE(session.WaitFor([&](const VirtualScreen& s) {
    return BrowserIn(s, tree.Path().filename().string()) && !s.Contains("Transmit Error");
  })) << session.ScreenText();
  Quit(session);
}

TEST(SendSession, ATi83PlusProgramFileReachesTheCalculatorsMemory) {
  TemporaryDirectory tree, memory;
  // The type 0x05 and the name give the expected file name HELLO.05.var, and all five data bytes
  // must arrive.
  const formats::Z80Variable program{0x05, "HELLO", {0x03, 0x00, 0xBB, 0x6D, 0x3F}};
  WriteFile(tree.Path() / "HELLO.8xp",
            *formats::Z80FileBytes(packet::InfoOf(packet::Model::kTi83Plus), {&program, 1}));
  PtyOptions options;
  options.workingDirectory = tree.Path().string();
  PtySession session(CALCPORT_BINARY,
                     {"--virtual", "ti83p", "--sim-dir", memory.Path().string()}, 80, 25, options);
  ASSERT_TRUE(session.WaitForText("F10")) << session.ScreenText();

  session.Send(keys::F1);
  ASSERT_TRUE(session.WaitFor([&](const VirtualScreen& s) {
    return BrowserIn(s, tree.Path().filename().string()) && s.Row(3).starts_with("HELLO");
  })) << session.ScreenText();
  session.Send(keys::Down);
  session.WaitForQuiet(50);
  session.Send(keys::Enter);
  EXPECT_TRUE(FileBecomes(memory.Path() / "HELLO.05.var", program.data)) << session.ScreenText();
  ASSERT_TRUE(session.WaitFor([&](const VirtualScreen& s) {
    return BrowserIn(s, tree.Path().filename().string()) && !s.Contains("Transmit Error");
  })) << session.ScreenText();
  Quit(session);
}

TEST(ConvertSession, ATextFileBecomesAPacketStreamFile) {
  TemporaryDirectory tree;
  WriteFile(tree.Path() / "NOTES.TXT", {'A', 'B', '\r', '\n', 'C', '\r', '\n'});
  PtyOptions options;
  options.workingDirectory = tree.Path().string();
  PtySession session(CALCPORT_BINARY, {"--virtual", "ti92"}, 80, 25, options);
  ASSERT_TRUE(session.WaitForText("F10")) << session.ScreenText();

  session.Send(keys::F3);
  ASSERT_TRUE(session.WaitFor([&](const VirtualScreen& s) {
    return BrowserIn(s, tree.Path().filename().string()) && s.Row(3).starts_with("NOTES    TXT");
  })) << session.ScreenText();
  session.Send(keys::Down);
  session.WaitForQuiet(50);
  session.Send(keys::Enter);
  ASSERT_TRUE(session.WaitForText("Var name")) << session.ScreenText();
  session.Send("t");
  session.Send(keys::Enter);
  // The browser comes back and lists the new file.
  ASSERT_TRUE(session.WaitFor([](const VirtualScreen& s) {
    // The file is read only once below, so this wait has to see the conversion finished.
    return s.Contains("NOTES    92_") && !s.Contains("Var name");
  })) << session.ScreenText();
  // Each chunk starts with its length, low byte first: 13, 0, 28 and 4 bytes. The typed name "t"
  // is the 0x74 in the first, and each CR LF of the text becomes 0x0D, 0x20 in the third. Both
  // data parts end in a 16-bit sum of their bytes, such as 0x0E + 0x0B + 0x01 + 0x74 = 0x008E, so
  // a changed text or name changes the sums and possibly the lengths too.
  const Bytes expected = {
      0x0D, 0x00, 0x89, 0x06, 0x07, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x0B, 0x01, 0x74, 0x8E, 0x00,
      0x00, 0x00,
      0x1C, 0x00, 0x89, 0x56, 0x00, 0x00, 0x89, 0x15, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x0C, 0x00, 0x08, 0x20, 0x41, 0x42, 0x0D, 0x20, 0x43, 0x0D, 0x20, 0x00, 0xE0, 0x34, 0x02,
      0x04, 0x00, 0x89, 0x92, 0x00, 0x00};
  EXPECT_EQ(ReadFile(tree.Path() / "NOTES.92_"), expected);
  Quit(session);
}

}  // namespace
}  // namespace calcport::e2e
