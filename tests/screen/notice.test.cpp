/*
 * Checks the notice window in its two forms: one waits for a key and takes it, the other only
 * draws a box. Keys are scripted on a headless terminal, the console built on it reads them and
 * draws, and the tests look at the resulting screen. Keys have to be queued before the waiting
 * form is called.
 */
#include "screen/notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/headless_terminal.h"

namespace calcport::screen {
namespace {

using terminal::Key;
using terminal::KeyEvent;

TEST(Notice, TheKeyThatClosesItGoesNowhereElse) {
  struct Case {
    const char* name;
    KeyEvent key;
  };
  const Case cases[] = {
      {"Enter", KeyEvent::Of(Key::Enter)}, {"Esc", KeyEvent::Of(Key::Esc)},
      {"S", KeyEvent::Char('S')},          {"c", KeyEvent::Char('c')},
      {"F1", KeyEvent::Of(Key::F1)},  // two bytes: 0 and its scan code
  };
  const std::vector<std::string> lines = {"first line", "second line"};
  for (const Case& c : cases) {
    terminal::HeadlessTerminal terminal;
    terminal::Console console{terminal};
    terminal.Push(c.key);
    terminal.PushAfterPolls(uint64_t{1} << 40, KeyEvent::Char('z'));  // the next screen's key
    ShowNotice(console, lines);
    EXPECT_EQ(console.Screen().RowText(10).substr(11, 10), "first line") << c.name;
    EXPECT_EQ(console.Screen().RowText(13).substr(11, 11), "Press a key") << c.name;
    EXPECT_EQ(console.Screen().Window(), (terminal::Rect{1, 1, 80, 25})) << c.name;
    // F1 matters most here: if only its first byte were taken, the scan code would still be
    // waiting. The z is not due yet and does not count.
    EXPECT_FALSE(console.KeyPressed()) << c.name;
    EXPECT_EQ(console.ReadKey(), 'z') << c.name;
  }
}

TEST(Notice, ABoxBesideAnotherWindowDrawsItsLinesWithoutWaiting) {
  terminal::HeadlessTerminal terminal;
  terminal::Console console{terminal};
  const std::vector<std::string> lines = {"one", std::string(70, 'w')};
  DrawNoticeBox(console, lines, 15);  // a wait would find no key and throw
  const terminal::TextScreen& screen = console.Screen();
  EXPECT_EQ(screen.At(11, 14).ch, 0xC9);
  EXPECT_EQ(screen.At(69, 17).ch, 0xBC);
  EXPECT_EQ(screen.RowText(15).substr(11, 3), "one");
  // Inside the frame the box spans columns 12 to 68, 57 in all; the line of 70 is cut to 56 and
  // the last column stays blank.
  EXPECT_EQ(screen.RowText(16).substr(11, 57), std::string(56, 'w') + " ");
  EXPECT_EQ(screen.At(12, 15).Background(), 1);
  EXPECT_EQ(screen.Window(), (terminal::Rect{1, 1, 80, 25}));
}

}  // namespace
}  // namespace calcport::screen
