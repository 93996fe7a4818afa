// The toolkit on the terminal: its grid and cursor reach the terminal whole, whatever its size,
// and its events come from the console's queue as they are.
#include <gtest/gtest.h>

#include <memory>

#include "platform/terminal/console.h"
#include "platform/terminal/headless_terminal.h"
#include "ui/application.h"
#include "ui/window.h"

namespace calcport::ui {
namespace {

using terminal::KeyEvent;
using terminal::MouseAction;
using terminal::MouseEvent;

// A view that draws nothing of its own: the desktop shows through.
class Blank : public View {
 public:
  using View::View;
  void Draw(Surface&) override {}
};

TEST(ToolkitOnTheTerminal, PresentsTheWholeGridAndTheCursorShapeAtTheTerminalsSize) {
  terminal::HeadlessTerminal term(132, 43);
  Application app(term);
  EXPECT_EQ(app.Size(), (Point{132, 43}));
  Window* window = app.InsertWindow(std::make_unique<Window>(Rect{0, 0, 40, 10}, "W"));
  View* typing = window->Add(std::make_unique<Blank>(Rect{1, 1, 39, 9}));
  typing->SetOptions(kSelectable, true);
  window->SetCurrent(typing);
  typing->SetCursor(4, 2);
  typing->ShowCursor();
  typing->SetState(kCursorBlock, true);
  app.Redraw();
  EXPECT_EQ(term.Shown().At(131, 42), (terminal::Cell{0xB0, 0x71}));
  EXPECT_EQ(term.ShownCursor(), (terminal::CursorState{5, 3, true, true}));
  typing->HideCursor();
  app.Redraw();
  EXPECT_FALSE(term.ShownCursor().visible);
}

TEST(ToolkitOnTheTerminal, EventsPassThroughTheConsoleInTheirOrderAndAResizeIsSeen) {
  terminal::HeadlessTerminal term;
  terminal::Console console(term);
  Application app(term, console);
  const MouseEvent press{MouseAction::Press, 2, 1, 1, 1, 0};
  term.Push(KeyEvent::Char('a'));
  term.Push(press);
  term.Resize(100, 30);
  ASSERT_TRUE(console.KeyPressed());  // "a" waits in the console's queue
  Event got = app.GetEvent();
  ASSERT_EQ(got.type, EventType::Key);
  EXPECT_EQ(got.key, KeyEvent::Char('a'));
  got = app.GetEvent();
  ASSERT_EQ(got.type, EventType::Mouse);
  EXPECT_EQ(got.mouse, press);
  EXPECT_THROW(app.GetEvent(), terminal::ScriptExhausted);
  EXPECT_EQ(app.Size(), (Point{100, 30}));
}

}  // namespace
}  // namespace calcport::ui
