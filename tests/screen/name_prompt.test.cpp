#include "screen/name_prompt.h"

#include <gtest/gtest.h>

#include "platform/terminal/headless_terminal.h"
#include "screen/text_ops.h"

namespace calcport::screen {
namespace {

struct NamePrompt : ::testing::Test {
  terminal::HeadlessTerminal terminal;
  terminal::Console console{terminal};
  terminal::TextScreen& screen = console.Screen();
};

TEST_F(NamePrompt, FramedWindowShowsThePromptAndTheTypedLine) {
  screen.Write("old text");
  terminal.Type("Ab c");  // no Enter: the prompt is still open when the script runs out
  EXPECT_THROW(AskVariableName(console), terminal::ScriptExhausted);

  EXPECT_EQ(screen.Window(), (terminal::Rect{30, 10, 50, 13}));
  EXPECT_EQ(screen.At(29, 9).ch, 0xC9);
  EXPECT_EQ(screen.At(51, 9).ch, 0xBB);
  EXPECT_EQ(screen.At(29, 14).ch, 0xC8);
  EXPECT_EQ(screen.At(51, 14).ch, 0xBC);
  EXPECT_EQ(screen.RowText(10).substr(29, 21), "       Var name      ");
  EXPECT_EQ(screen.RowText(11).substr(29, 21), "Ab c                 ");
  for (int x = 30; x <= 50; ++x) {
    EXPECT_EQ(screen.At(x, 10).Foreground(), kWhite) << x;
    EXPECT_EQ(screen.At(x, 10).Background(), kBlue) << x;
  }
  EXPECT_EQ(screen.RowTrimmed(1), "old text");
}

TEST_F(NamePrompt, ReturnsTheLineAsTypedAndClearsTheWholeScreen) {
  terminal.Type("abc\b\bXy Z\r");
  EXPECT_EQ(AskVariableName(console), "aXy Z");
  EXPECT_EQ(screen.Window(), (terminal::Rect{1, 1, 80, 25}));
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(screen.At(x, y), (terminal::Cell{' ', 0x07})) << x << "," << y;
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
}

TEST_F(NamePrompt, EmptyAndLongNamesAreTaken) {
  terminal.Type("\r");
  EXPECT_EQ(AskVariableName(console), "");
  terminal.Type(std::string(300, 'n') + "\r");
  EXPECT_EQ(AskVariableName(console), std::string(255, 'n'));
}

TEST_F(NamePrompt, EscOnAnEmptyLineOrAnEmptyNameCancelsAndTakesNoMoreKeys) {
  struct Case {
    const char* typed;
    const char* name;  // empty: cancelled
  };
  const Case cases[] = {
      {"\rZ", ""},          // Enter on an empty name
      {"\x1bZ", ""},        // Esc on an empty line
      {"ab\x1b\x1bZ", ""},  // the first Esc clears the line, the second cancels
      {"ab\b\b\x1bZ", ""},  // emptied by Backspace, then Esc
      {"ab\x1b" "cd\rZ", "cd"},  // Esc on a typed line still only clears it
  };
  for (const Case& c : cases) {
    terminal.Type(c.typed);
    EXPECT_EQ(ReadName(console), c.name) << c.typed;
    ASSERT_TRUE(console.KeyPressed()) << c.typed;
    EXPECT_EQ(console.ReadKey(), 'Z') << c.typed;
  }
  // The variable-name prompt cancels the same way and still gives the screen back.
  terminal.Type("\x1b");
  EXPECT_EQ(AskVariableName(console), "");
  EXPECT_EQ(screen.Window(), (terminal::Rect{1, 1, 80, 25}));
  EXPECT_EQ(screen.RowTrimmed(10), "");
}

// A paste is text for the line, never keys: its line breaks neither end the prompt nor reach
// whatever reads keys after it, and an empty pasted line does not cancel.
TEST_F(NamePrompt, APasteGoesIntoTheLineAsTextUpToItsFirstLineBreak) {
  struct Case {
    const char* what;
    const char* before;  // typed
    std::string pasted;
    const char* after;   // typed, ending the line
    size_t maxLength;
    std::string name;
    int bells;
  };
  const Case cases[] = {
      {"as it is", "a", "b c", "d\r", 255, "ab cd", 0},
      {"a whole line copied", "", "grp\r\n", "\r", 255, "grp", 0},
      {"lines after the first", "", "one\r\ntwo\r\n\x1b", "!\r", 255, "one!", 1},
      {"an empty line", "", "\r\n", "z\r", 255, "z", 0},
      {"more than the line holds", "ab", "cdefgh", "\r", 5, "abcde", 1},
      {"control bytes", "", "x\x1b\by", "\r", 255, "xy", 0},
  };
  for (const Case& c : cases) {
    terminal::HeadlessTerminal term;
    terminal::Console input(term);
    term.Type(c.before);
    term.Push(terminal::PasteEvent{c.pasted});
    term.Type(std::string(c.after) + "Z");
    EXPECT_EQ(ReadName(input, c.maxLength), c.name) << c.what;
    EXPECT_EQ(input.Screen().RowTrimmed(1), c.name) << c.what;
    EXPECT_EQ(term.Bells(), c.bells) << c.what;
    ASSERT_TRUE(input.KeyPressed()) << c.what;
    EXPECT_EQ(input.ReadKey(), 'Z') << c.what << ": nothing of the paste is left as keys";
  }
  // Esc after a paste clears the line as after typing.
  terminal.Push(terminal::PasteEvent{"abc"});
  terminal.Type("\x1b" "d\r");
  EXPECT_EQ(ReadName(console), "d");
}

}  // namespace
}  // namespace calcport::screen
