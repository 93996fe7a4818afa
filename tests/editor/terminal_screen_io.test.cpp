// The console as the toolkit's screen and input: cells and the cursor reach the screen model,
// and the terminal's mouse reports become presses, releases, drags and double clicks.
#include "editor/terminal_screen_io.h"

#include <gtest/gtest.h>

#include "platform/terminal/headless_terminal.h"

namespace calcport::editor {
namespace {

using terminal::Key;
using terminal::KeyEvent;
using terminal::MouseAction;
using terminal::MouseEvent;

KeyEvent MouseReport(int column, int row, uint8_t buttons) {
  KeyEvent e = KeyEvent::Of(Key::Mouse);
  e.mouseX = column;
  e.mouseY = row;
  e.buttons = buttons;
  return e;
}

TEST(TerminalScreenIo, PresentsCellsAndTheCursorOnTheConsole) {
  terminal::HeadlessTerminal term;
  terminal::Console console(term);
  TerminalScreenIo io(console);
  EXPECT_EQ(io.Size(), (ui::Point{80, 25}));
  terminal::CellGrid cells(80, 25);
  cells.Put(79, 24, {0xB0, 0x71});
  io.Present(cells, ui::CursorShape{{5, 3}, false});
  EXPECT_EQ(console.Screen().At(80, 25), (terminal::Cell{0xB0, 0x71}));
  EXPECT_TRUE(console.Screen().CursorVisible());
  EXPECT_EQ(console.Screen().CursorScreenColumn(), 6);
  EXPECT_EQ(console.Screen().CursorScreenRow(), 4);
  io.Present(cells, std::nullopt);
  EXPECT_FALSE(console.Screen().CursorVisible());
}

TEST(TerminalScreenIo, MouseReportsBecomeMouseEvents) {
  terminal::HeadlessTerminal term;
  terminal::Console console(term);
  TerminalScreenIo io(console);
  term.Push(KeyEvent::Char('a'));
  term.Push(MouseReport(3, 2, 1));  // press at the third column of the second row
  term.Push(MouseReport(6, 2, 1));  // moved with the button held
  term.Push(MouseReport(6, 2, 0));  // released
  term.Push(MouseReport(3, 2, 1));  // pressed again at once where it was pressed first
  term.Push(MouseReport(3, 2, 0));
  term.Push(MouseReport(9, 9, 2));  // the right button
  struct Expected {
    MouseAction action;
    int x, y;
    uint8_t button;
  };
  const Expected expected[] = {{MouseAction::Press, 2, 1, 1},       {MouseAction::Drag, 5, 1, 1},
                               {MouseAction::Release, 5, 1, 1},     {MouseAction::DoubleClick, 2, 1, 1},
                               {MouseAction::Release, 2, 1, 1},     {MouseAction::Press, 8, 8, 2}};
  std::optional<terminal::InputEvent> first = io.NextEvent(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(std::get<KeyEvent>(*first), KeyEvent::Char('a'));
  for (const Expected& e : expected) {
    std::optional<terminal::InputEvent> got = io.NextEvent(0);
    ASSERT_TRUE(got);
    const MouseEvent m = std::get<MouseEvent>(*got);
    EXPECT_EQ(m.action, e.action);
    EXPECT_EQ(m.x, e.x);
    EXPECT_EQ(m.y, e.y);
    EXPECT_EQ(m.button, e.button);
  }
}

TEST(TerminalScreenIo, PressesFarApartInTimeAreTwoClicks) {
  terminal::HeadlessTerminal term;
  terminal::Console console(term);
  TerminalScreenIo io(console);
  term.Push(MouseReport(4, 4, 1));
  term.Push(MouseReport(4, 4, 0));
  ASSERT_TRUE(io.NextEvent(0));
  ASSERT_TRUE(io.NextEvent(0));
  term.Sleep(1000);
  term.Push(MouseReport(4, 4, 1));
  std::optional<terminal::InputEvent> got = io.NextEvent(0);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::get<MouseEvent>(*got).action, MouseAction::Press);
}

}  // namespace
}  // namespace calcport::editor
