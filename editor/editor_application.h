// The editor application: its menus, status line and commands over the toolkit's application,
// the hidden clipboard window, and the windows it opens.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "editor/editor_view.h"
#include "ui/application.h"

namespace calcport::editor {

class EditWindow;

// The application's own command.
inline constexpr int kCalculator = 101;
// History list of the "Open file" dialog's name line.
inline constexpr int kOpenHistory = 100;

// Runs the user's shell while the terminal is given back; false when it could not be started.
using ShellRunner = std::function<bool()>;

class EditorApplication : public ui::Application {
 public:
  // Draws on the terminal and reads the events of `input` (see ui::Application). Without a
  // shell runner, the DOS shell command stays disabled.
  EditorApplication(terminal::Terminal& terminal, terminal::InputSource& input,
                    ShellRunner shell = {});
  ~EditorApplication() override;

  // A window on the file (empty: untitled) over the whole desktop; hidden when not visible.
  // None when the file could not be read (already reported) or memory ran out.
  EditWindow* OpenEditor(const std::string& fileName, bool visible);
  EditWindow* ClipboardWindow() const { return clipboardWindow_; }
  EditorShared& Shared() { return shared_; }

  void HandleEvent(ui::Event& event) override;
  // The report when a window or a calculator cannot be had.
  void OutOfMemory() override;

 private:
  void InitMenuBar();
  void InitStatusLine();
  void Open();
  void ChangeDir();
  void SaveAll();
  void DosShell();
  void NewCalculator();

  EditorShared shared_;
  EditWindow* clipboardWindow_ = nullptr;
  ShellRunner shell_;
};

}  // namespace calcport::editor
