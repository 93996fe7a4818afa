// The toolkit's screen and input on the program's terminal: the whole terminal, whatever its
// size, presented from the toolkit's own grid; events read from the console's one queue.
#pragma once

#include <optional>

#include "platform/terminal/console.h"
#include "ui/screen_io.h"

namespace calcport::editor {

class TerminalScreenIo : public ui::ScreenIo {
 public:
  explicit TerminalScreenIo(terminal::Console& console) : console_(console) {}

  ui::Point Size() const override;
  void Present(const terminal::CellGrid& cells, std::optional<ui::CursorShape> cursor) override;
  std::optional<terminal::InputEvent> NextEvent(int timeoutMs) override;
  void Beep() override { console_.Bell(); }
  void Suspend() override { console_.Term().Suspend(); }
  void Resume() override { console_.Term().Resume(); }

 private:
  terminal::Console& console_;
};

}  // namespace calcport::editor
