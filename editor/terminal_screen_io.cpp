// The terminal as the toolkit's screen and input.
#include "editor/terminal_screen_io.h"

namespace calcport::editor {

// Passes the toolkit's calls on to the console and converts between the two sides' size and cursor
// types, keeping no screen state of its own.
ui::Point TerminalScreenIo::Size() const {
  const terminal::ScreenSize size = console_.Term().Size();
  return {size.columns, size.rows};
}

void TerminalScreenIo::Present(const terminal::CellGrid& cells,
                               std::optional<ui::CursorShape> cursor) {
  // Without a cursor shape, only the visibility is set and the position keeps its default.
  terminal::CursorState state;
  state.visible = cursor.has_value();
  if (cursor) {
    state.column = cursor->at.x;
    state.row = cursor->at.y;
    state.block = cursor->block;
  }
  console_.Term().Present(cells, state);
}

std::optional<terminal::InputEvent> TerminalScreenIo::NextEvent(int timeoutMs) {
  return console_.ReadEvent(timeoutMs);
}

}  // namespace calcport::editor
