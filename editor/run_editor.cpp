// The editor command.
#include "editor/editor.h"

#include "editor/dos_shell.h"
#include "editor/editor_application.h"
#include "editor/terminal_screen_io.h"

namespace calcport::editor {

void RunEditor(terminal::Console& console) {
  TerminalScreenIo io(console);
  {
    EditorApplication app(io, RunDosShell);
    app.Run();
  }
  // The main loop's screen again: the whole screen as the window, plain colours, a cursor.
  terminal::TextScreen& screen = console.Screen();
  screen.SetWindow(1, 1, terminal::TextScreen::kColumns, terminal::TextScreen::kRows);
  screen.SetAttribute(0x07);
  screen.Clear();
  screen.SetCursorVisible(true);
}

}  // namespace calcport::editor
