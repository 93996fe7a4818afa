// The editor application on the headless screen, in a scratch folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor_application.h"
#include "platform/terminal/headless_terminal.h"
#include "support/scratch_directory.h"
#include "ui/key_script.h"

namespace calcport::editor::testing {

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteAll(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Keeps the text of every screen shown, so that a test can tell what a dialog said on the way.
class RecordingTerminal : public terminal::HeadlessTerminal {
 public:
  using HeadlessTerminal::HeadlessTerminal;
  using HeadlessTerminal::Present;
  void Present(const terminal::CellGrid& cells, const terminal::CursorState& cursor) override {
    HeadlessTerminal::Present(cells, cursor);
    std::string text;
    for (int y = 0; y < cells.Rows(); ++y) {
      for (int x = 0; x < cells.Columns(); ++x) text += static_cast<char>(cells.At(x, y).ch);
      text += '\n';
    }
    if (shown.empty() || shown.back() != text) shown.push_back(text);
  }
  std::vector<std::string> shown;
};

class EditorTest : public ::testing::Test {
 protected:
  explicit EditorTest(int columns = 80, int rows = 25, ShellRunner shell = {})
      : term(columns, rows), app(term, term, std::move(shell)) {}

  // The folder the test works in, nested in its scratch folder, made current.
  static std::filesystem::path Work(const calcport::testing::ScratchDirectory& scratch) {
    std::filesystem::create_directory(scratch.Path() / "work");
    std::filesystem::current_path(scratch.Path() / "work");
    return scratch.Path() / "work";
  }

  void Keys(std::string_view script) { ui::testing::PushKeys(term, script); }
  // Runs the editor on what is scripted; true when it ended (the user quit).
  bool Run() {
    try {
      app.Run();
      return true;
    } catch (const terminal::ScriptExhausted&) {
      return false;
    }
  }
  std::string Row(int y) const {
    std::string text;
    const terminal::CellGrid& shown = term.Shown();
    for (int x = 0; x < shown.Columns(); ++x) text += static_cast<char>(shown.At(x, y).ch);
    return text;
  }
  bool Shows(const std::string& text) const {
    for (int y = 0; y < term.Shown().Rows(); ++y)
      if (Row(y).find(text) != std::string::npos) return true;
    return false;
  }
  // Whether any screen shown since the test began held the text.
  bool WasShown(const std::string& text) const {
    for (const std::string& screen : term.shown)
      if (screen.find(text) != std::string::npos) return true;
    return false;
  }
  bool Enabled(int command) const { return app.Commands().Enabled(command); }

  calcport::testing::ScratchDirectory scratch;
  RecordingTerminal term;
  EditorApplication app;
};

}  // namespace calcport::editor::testing
