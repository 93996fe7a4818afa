// The toolkit's screen and input on the program's console: cells shown through the console's
// text screen, key and mouse events read from its terminal.
#pragma once

#include <cstdint>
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
  void Suspend() override {}
  void Resume() override {}

 private:
  terminal::Console& console_;
  uint8_t buttons_ = 0;
  int64_t lastPressMs_ = -1000000;
  int lastPressX_ = -1, lastPressY_ = -1;
};

}  // namespace calcport::editor
