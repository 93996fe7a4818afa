// The editor command.
#include "editor/editor.h"

#include "editor/dos_shell.h"
#include "editor/editor_application.h"
#include "editor/terminal_screen_io.h"
#include "platform/terminal/terminal_guard.h"
#include "ui/desktop.h"
#include "ui/file_editor.h"

namespace calcport::editor {

void RunEditor(terminal::Console& console) {
  TerminalScreenIo io(console);
  {
    EditorApplication app(io, RunDosShell);
    try {
      app.Run();
    } catch (const terminal::EndRequest&) {
      // The terminal went away (or the program was told to end): no question can be asked
      // any more, so every modified text is written beside its file before the program ends.
      for (ui::Window* window : app.GetDesktop().Windows())
        if (auto* edit = dynamic_cast<ui::EditWindow*>(window)) edit->GetEditor().Rescue();
      throw;
    }
  }
  // The main loop's screen again: the whole screen as the window, plain colours, a cursor.
  terminal::TextScreen& screen = console.Screen();
  screen.SetWindow(1, 1, terminal::TextScreen::kColumns, terminal::TextScreen::kRows);
  screen.SetAttribute(0x07);
  screen.Clear();
  screen.SetCursorVisible(true);
}

}  // namespace calcport::editor
