// Commands that run out of memory: the report, and the text and the program as they were. Each
// case runs in a child process whose address space is capped just above what it uses.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_application.h"
#include "editor/editor_test_support.h"
#include "editor/file_editor.h"
#include "textbuf/search.h"
#include "ui/commands.h"
#include "ui/desktop.h"
#include "ui/key_script.h"

namespace calcport::editor {
namespace {


constexpr size_t kMiB = size_t(1) << 20;
// More than the cap leaves free, so that the command's big allocation fails.
constexpr size_t kBig = 32 * kMiB;
constexpr size_t kHeadroom = 12 * kMiB;
constexpr const char* kReport = "Not enough memory";

size_t AddressSpaceInUse() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) return size_t(std::stoull(line.substr(7))) * 1024;
  return 0;
}

void CapAddressSpace(size_t headroom) {
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = AddressSpaceInUse() + headroom;
  setrlimit(RLIMIT_AS, &limit);
}

void LiftCap() {
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_AS, &limit);
}

// Takes what memory is left under the cap, in small blocks, so that even small requests fail.
std::vector<void*> TakeAllMemory() {
  std::vector<void*> blocks;
  blocks.reserve(1 << 16);
  for (size_t size = kMiB; size >= 64;) {
    void* block = blocks.size() < blocks.capacity() ? std::malloc(size) : nullptr;
    if (block) blocks.push_back(block);
    else size /= 2;
  }
  return blocks;
}

// Records what was shown, and closes the report with Enter when it appears. With `starve` set
// it takes all memory as it hands over the last scripted event, and gives it back once the
// report is on the screen, as a user would by closing other programs.
class StarvingTerminal : public testing::RecordingTerminal {
 public:
  using RecordingTerminal::RecordingTerminal;
  bool NextEvent(terminal::InputEvent& event, int timeoutMs) override {
    const bool got = RecordingTerminal::NextEvent(event, timeoutMs);
    if (starve && ScriptEmpty()) {
      starve = false;
      ballast = TakeAllMemory();
    }
    return got;
  }
  using RecordingTerminal::Present;
  void Present(const terminal::CellGrid& cells, const terminal::CursorState& cursor) override {
    RecordingTerminal::Present(cells, cursor);
    if (shown.back().find(kReport) == std::string::npos || answered) return;
    GiveBack();
    answered = true;
    PushKey(terminal::Key::Enter);
  }
  void GiveBack() {
    for (void* block : ballast) std::free(block);
    ballast.clear();
  }
  bool starve = false;
  bool answered = false;
  std::vector<void*> ballast;
};

class OutOfMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator ends the program when memory runs out instead of throwing.
    GTEST_SKIP() << "not under the address sanitizer";
#endif
  }

  void Keys(std::string_view script) { ui::testing::PushKeys(term, script); }
  void Run() {
    try {
      app.Run();
    } catch (const terminal::ScriptExhausted&) {
    }
  }
  bool Shows(const std::string& text) const {
    return term.shown.back().find(text) != std::string::npos;
  }
  bool WasShown(const std::string& text) const {
    for (const std::string& screen : term.shown)
      if (screen.find(text) != std::string::npos) return true;
    return false;
  }

  calcport::testing::ScratchDirectory scratch;
  StarvingTerminal term{80, 25};
  EditorApplication app{term, term};

  FileEditor& NewEditor() {
    EditWindow* window = app.OpenEditor("", true);
    if (!window) throw std::runtime_error("no window");
    return window->GetEditor();
  }
  size_t WindowCount() const { return app.GetDesktop().Windows().size(); }

  // In the child: the command under the cap must show the report, and once the report is closed
  // (and the cap lifted) `unchanged` must hold. Exits 0 when all held, else says why.
  [[noreturn]] void Check(const std::function<void()>& command, bool starve,
                          const std::function<std::string()>& unchanged) {
    auto fail = [](const std::string& why) {
      std::fprintf(stderr, "%s\n", why.c_str());
      std::_Exit(1);
    };
    Run();
    // The report is closed with Enter, which must not reach the text.
    command();
    term.starve = starve;
    CapAddressSpace(kHeadroom);
    Run();
    term.GiveBack();
    LiftCap();
    if (!WasShown(kReport)) fail("the report was not shown");
    if (Shows(kReport)) fail("the report did not close");
    const std::string why = unchanged();
    if (!why.empty()) fail(why);
    std::_Exit(0);
  }
};

std::string Same(const std::string& what, size_t got, size_t want) {
  return got == want ? "" : what + " is " + std::to_string(got) + ", was " + std::to_string(want);
}

TEST_F(OutOfMemoryTest, CopyingKeepsTheTextAndTheClipboard) {
  EXPECT_EXIT(
      {
        FileEditor& editor = NewEditor();
        editor.Buffer().Load(std::string(kBig, 'a'));
        editor.Buffer().Select(0, kBig);
        Check([&] { Keys("{C-Ins}"); }, false, [&] {
          const Editor& clip = *app.Shared().clipboard;
          if (clip.Buffer().Size() != 0) return std::string("the clipboard changed");
          return Same("the text's size", editor.Buffer().Size(), kBig);
        });
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(OutOfMemoryTest, PastingLeavesTheTextWithoutAnUndoStep) {
  EXPECT_EXIT(
      {
        app.Shared().clipboard->SetClipboardText(std::string(kBig, 'p'));
        FileEditor& editor = NewEditor();
        editor.TextChanged();
        Check([&] { Keys("{S-Ins}"); }, false, [&] {
          if (editor.Buffer().CanUndo()) return std::string("an undo step was left");
          if (editor.Modified()) return std::string("the text counts as modified");
          return Same("the text's size", editor.Buffer().Size(), 0);
        });
      },
      ::testing::ExitedWithCode(0), "");
}

// The record that undo keeps of a deletion is a copy of what was deleted.
TEST_F(OutOfMemoryTest, ClearingASelectionThatUndoCouldNotRecordKeepsIt) {
  EXPECT_EXIT(
      {
        FileEditor& editor = NewEditor();
        editor.Buffer().Load(std::string(kBig, 'c'));
        editor.Buffer().Select(0, kBig);
        Check([&] { Keys("{C-Del}"); }, false, [&] {
          if (editor.Buffer().CanUndo()) return std::string("an undo step was left");
          if (editor.Buffer().CurrentSelection().AsRange().Length() != kBig)
            return std::string("the selection changed");
          return Same("the text's size", editor.Buffer().Size(), kBig);
        });
      },
      ::testing::ExitedWithCode(0), "");
}

// Replace all runs out part of the way through: the replacements made are taken back.
TEST_F(OutOfMemoryTest, ReplaceAllTakesBackWhatItReplacedBeforeMemoryRanOut) {
  EXPECT_EXIT(
      {
        FileEditor& editor = NewEditor();
        std::string text;
        for (int i = 0; i < 1 << 19; ++i) text += "a\n";
        editor.Buffer().Load(text);
        FindSettings& search = app.Shared().search;
        search.find = "a";
        search.replace = std::string(64, 'b');
        search.replaceAll = true;
        search.promptOnReplace = false;
        app.Shared().last = EditorShared::LastSearch::kReplace;
        Check([&] { app.PutEvent(ui::Event::OfCommand(kSearchAgain)); }, false, [&] {
          if (editor.Buffer().Bytes() != text) return std::string("the text changed");
          if (editor.Buffer().CanUndo()) return std::string("an undo step was left");
          return Same("the line count", editor.Buffer().LineCount(), text.size() / 2 + 1);
        });
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(OutOfMemoryTest, OpeningAFileTooLargeOpensNoWindow) {
  EXPECT_EXIT(
      {
        testing::WriteAll("BIG.TXT", std::string(kBig, 'o'));
        const size_t before = WindowCount();
        Check([&] { Keys("{F3}BIG.TXT{Enter}"); }, false,
              [&] { return Same("the window count", WindowCount(), before); });
      },
      ::testing::ExitedWithCode(0), "");
}

// With every byte taken, even a window or a calculator cannot be had.
TEST_F(OutOfMemoryTest, ANewWindowOrCalculatorWithoutMemoryIsReportedAndNotOpened) {
  for (const char* keys : {"{A-f}n", "{A-w}l"}) {
    EXPECT_EXIT(
        {
          const size_t before = WindowCount();
          Check([&] { Keys(keys); }, true,
                [&] { return Same("the window count", WindowCount(), before); });
        },
        ::testing::ExitedWithCode(0), "")
        << keys;
  }
}

}  // namespace
}  // namespace calcport::editor
