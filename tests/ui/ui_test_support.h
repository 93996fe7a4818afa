// A headless application for the toolkit's tests: scripted input, the commands that came out,
// and the screen read back as text and colours.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/headless_terminal.h"
#include "ui/application.h"

namespace calcport::ui::testing {

// Keeps every command that reaches the application, handled or not.
class RecordingApplication : public Application {
 public:
  using Application::Application;
  std::vector<int> commands;
  void HandleEvent(Event& event) override {
    if (event.type == EventType::Command) commands.push_back(event.command);
    Application::HandleEvent(event);
    if (event.type == EventType::Command) event.Clear();
  }
};

class UiTest : public ::testing::Test {
 protected:
  explicit UiTest(int columns = 80, int rows = 25) : term(columns, rows), app(term) {}

  // Runs the application on what is scripted, until it quits or the script runs out.
  void RunScript() {
    try {
      app.Run();
    } catch (const terminal::ScriptExhausted&) {
    }
  }
  // Runs a view modally on what is scripted; the command it ended with, or -1.
  int ExecScript(View& view) {
    try {
      return app.ExecView(view);
    } catch (const terminal::ScriptExhausted&) {
      return -1;
    }
  }

  // The screen as last shown, before the program waited for input that did not come.
  std::string Row(int y) {
    const terminal::CellGrid& g = term.Shown();
    std::string text;
    for (int x = 0; x < g.Columns(); ++x) text += static_cast<char>(g.At(x, y).ch);
    return text;
  }
  // The text of a row between two columns, end exclusive.
  std::string Text(int x1, int x2, int y) { return Row(y).substr(x1, x2 - x1); }
  terminal::Cell CellAt(int x, int y) { return term.Shown().At(x, y); }
  uint8_t Attr(int x, int y) { return CellAt(x, y).attr; }
  uint8_t Char(int x, int y) { return CellAt(x, y).ch; }
  // The cell of the cursor as last shown.
  Point CursorAt() {
    const terminal::CursorState cursor = term.ShownCursor();
    return {cursor.column, cursor.row};
  }
  // Where a text first appears on screen, or {-1, -1}.
  Point Find(const std::string& text) {
    for (int y = 0; y < term.Shown().Rows(); ++y) {
      const size_t x = Row(y).find(text);
      if (x != std::string::npos) return {static_cast<int>(x), y};
    }
    return {-1, -1};
  }

  terminal::HeadlessTerminal term;
  RecordingApplication app;
};

}  // namespace calcport::ui::testing
