// The editor command.
#include "editor/editor.h"

#include "editor/dos_shell.h"
#include "editor/editor_application.h"
#include "editor/file_editor.h"
#include "platform/terminal/terminal_guard.h"
#include "ui/desktop.h"

namespace calcport::editor {

void RunEditor(terminal::Console& console) {
  {
    // The whole terminal, whatever its size, drawn from the editor's own grid; the events come
    // from the console's one queue, so that nothing typed before the editor started is lost.
    EditorApplication app(console.Term(), console, RunDosShell);
    try {
      app.Run();
    } catch (const terminal::EndRequest&) {
      // The terminal went away (or the program was told to end): no question can be asked
      // any more, so every modified text is written beside its file before the program ends.
      for (ui::Window* window : app.GetDesktop().Windows())
        if (auto* edit = dynamic_cast<EditWindow*>(window)) edit->GetEditor().Rescue();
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
