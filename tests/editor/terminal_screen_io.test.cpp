// The terminal as the toolkit's screen and input: the toolkit's grid and cursor reach the
// terminal whole, whatever its size, and events come from the console's queue as they are.
#include "editor/terminal_screen_io.h"

#include <gtest/gtest.h>

#include "platform/terminal/headless_terminal.h"

namespace calcport::editor {
namespace {

using terminal::KeyEvent;
using terminal::MouseAction;
using terminal::MouseEvent;

TEST(TerminalScreenIo, PresentsTheWholeGridAndTheCursorShapeAtTheTerminalsSize) {
  terminal::HeadlessTerminal term(132, 43);
  terminal::Console console(term);
  TerminalScreenIo io(console);
  EXPECT_EQ(io.Size(), (ui::Point{132, 43}));
  terminal::CellGrid cells(132, 43);
  cells.Put(131, 42, {0xB0, 0x71});
  io.Present(cells, ui::CursorShape{{5, 3}, true});
  EXPECT_EQ(term.Shown().At(131, 42), (terminal::Cell{0xB0, 0x71}));
  EXPECT_EQ(term.ShownCursor(), (terminal::CursorState{5, 3, true, true}));
  io.Present(cells, std::nullopt);
  EXPECT_FALSE(term.ShownCursor().visible);
}

TEST(TerminalScreenIo, EventsPassInTheirOrderAndAResizeIsSeen) {
  terminal::HeadlessTerminal term;
  terminal::Console console(term);
  TerminalScreenIo io(console);
  const MouseEvent press{MouseAction::Press, 2, 1, 1, 1, 0};
  term.Push(KeyEvent::Char('a'));
  term.Push(press);
  term.Resize(100, 30);
  std::optional<terminal::InputEvent> got = io.NextEvent(0);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::get<KeyEvent>(*got), KeyEvent::Char('a'));
  got = io.NextEvent(0);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::get<MouseEvent>(*got), press);
  got = io.NextEvent(0);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::get<terminal::ResizeEvent>(*got), (terminal::ResizeEvent{100, 30}));
  EXPECT_EQ(io.Size(), (ui::Point{100, 30}));
  EXPECT_FALSE(io.NextEvent(0));
}

}  // namespace
}  // namespace calcport::editor
