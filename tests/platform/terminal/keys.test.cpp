/*
 * Checks that KeyText and ParseKeyText are inverses for key events, from named keys with modifiers
 * to plain characters and raw bytes. The parser is also given other letter cases, which it accepts
 * for names, and malformed texts, which it refuses with an empty optional. The last test looks
 * parsed keys up in a map, as a table of bindings would.
 */
#include "platform/terminal/keys.h"

#include <gtest/gtest.h>

#include <map>

namespace calcport::terminal {
namespace {

TEST(KeyText, EveryFormParsesBackToItsKey) {
  struct Case { KeyEvent key; const char* text; };
  // With Ctrl or Alt a letter is written in upper case, so its own case is told by the word Shift:
  // 'x' gives Alt+X, while 'K' gives Alt+Shift+K though its modifiers hold kAlt alone.
  const Case cases[] = {
      {KeyEvent::Of(Key::F3, kAlt), "Alt+F3"},
      {KeyEvent::Of(Key::Del, kShift), "Shift+Del"},
      {KeyEvent::Of(Key::F5, kCtrl), "Ctrl+F5"},
      {KeyEvent::Char('x', kAlt), "Alt+X"},
      {KeyEvent::Of(Key::F10), "F10"},
      {KeyEvent::Of(Key::Enter), "Enter"},
      {KeyEvent::Of(Key::Ins, kCtrl), "Ctrl+Ins"},
      {KeyEvent::Of(Key::Tab, kShift), "Shift+Tab"},
      {KeyEvent::Of(Key::PgDn, kCtrl | kAlt | kShift), "Ctrl+Alt+Shift+PgDn"},
      {KeyEvent::Char('k', kCtrl), "Ctrl+K"},
      {KeyEvent::Char('K', kAlt), "Alt+Shift+K"},  // ESC K from the terminal
      {KeyEvent::Char('a'), "a"},
      {KeyEvent::Char('A'), "A"},
      {KeyEvent::Char(' ', kCtrl), "Ctrl+Space"},
      {KeyEvent::Char('+', kCtrl), "Ctrl++"},
      {KeyEvent::Char('+'), "+"},
      {KeyEvent::Char('3', kAlt), "Alt+3"},
      {KeyEvent::Char(0x82), "0x82"},  // é in CP437
      {KeyEvent::Of(Key::Esc), "Esc"},
      {KeyEvent::Of(Key::Backspace, kAlt), "Alt+Backspace"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyText(c.key), c.text);
    EXPECT_EQ(ParseKeyText(c.text), c.key) << c.text;
  }
}

TEST(KeyText, NamesParseInAnyLetterCase) {
  EXPECT_EQ(ParseKeyText("alt+f3"), KeyEvent::Of(Key::F3, kAlt));
  EXPECT_EQ(ParseKeyText("CTRL+pgup"), KeyEvent::Of(Key::PgUp, kCtrl));
  EXPECT_EQ(ParseKeyText("Alt+x"), KeyEvent::Char('x', kAlt));
}

TEST(KeyText, TextsThatNameNoKeyAreRefused) {
  // 0x41 is refused because that character already has the text "A"; the hex form serves bytes
  // such as 0x82.
  for (const char* text : {"", "Ctrl+", "Hyper+F1", "Alt+Alt+X", "F13", "Alt+XY", "0x41",
                           "0xZZ", "a+b", "+F1"}) {
    EXPECT_EQ(ParseKeyText(text), std::nullopt) << '"' << text << '"';
  }
}

TEST(KeyEvent, KeysOrderSoThatTheyCanKeyATable) {
  // The order must include modifiers: otherwise the plain F3 entry would be dropped as a duplicate
  // of Alt+F3, and its lookup would give 1.
  std::map<KeyEvent, int> bindings{{KeyEvent::Of(Key::F3, kAlt), 1},
                                   {KeyEvent::Of(Key::F3), 2},
                                   {KeyEvent::Char('x', kAlt), 3}};
  EXPECT_EQ(bindings.at(*ParseKeyText("Alt+F3")), 1);
  EXPECT_EQ(bindings.at(*ParseKeyText("F3")), 2);
  EXPECT_EQ(bindings.at(*ParseKeyText("Alt+X")), 3);
}

}  // namespace
}  // namespace calcport::terminal
