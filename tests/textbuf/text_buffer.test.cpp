/*
 * Checks TextBuffer through its public calls: how it divides bytes into lines, converts offsets to
 * columns, moves and selects, edits, and undoes. Most tests walk a table and build a new buffer
 * for each case, so no state passes from one case to the next. Edits are stored in the tables as
 * functions taking the buffer, which lets one loop run them all and compare text, selection and
 * modified flag. The undo tests run a series of such actions, step back through the expected
 * states and then redo them.
 */
#include "textbuf/text_buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

namespace calcport::textbuf {
namespace {

struct LinesCase {
  std::string text;
  // One offset per line in each list. An end lies before the line's CR LF or LF, so "abc\r\n" has
  // ends 3 and 5, the second being the empty line that follows a final line end.
  std::vector<size_t> starts, ends;
};

TEST(TextBufferLines, LfAndCrLfEndLinesButABareCrDoesNot) {
  const LinesCase cases[] = {
      {"", {0}, {0}},
      {"abc", {0}, {3}},
      {"abc\r\n", {0, 5}, {3, 5}},
      {"abc\n", {0, 4}, {3, 4}},
      {"a\r\nb", {0, 3}, {1, 4}},
      {"a\nb\r\nc", {0, 2, 5}, {1, 3, 6}},
      {"a\rb\r", {0}, {4}},
      {"\r\n\n", {0, 2, 3}, {0, 2, 3}},
      {"a\r\r\n", {0, 4}, {2, 4}},
  };
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    const TextBuffer buffer(c.text);
    // A wrong count ends the test here, before the loop asks for lines the buffer does not have.
    ASSERT_EQ(buffer.LineCount(), c.starts.size());
    for (size_t line = 0; line < c.starts.size(); ++line) {
      EXPECT_EQ(buffer.LineStart(line), c.starts[line]) << line;
      EXPECT_EQ(buffer.LineEnd(line), c.ends[line]) << line;
      EXPECT_EQ(buffer.LineOf(c.starts[line]), line);
    }
    // Past the end means the last line and the end of the text.
    EXPECT_EQ(buffer.LineOf(c.text.size()), c.starts.size() - 1);
    EXPECT_EQ(buffer.LineStart(99), c.starts.back());
    EXPECT_EQ(buffer.Bytes(), c.text);
  }
}

TEST(TextBufferLines, EditsInsideACrLfSplitAndJoinTheLineEnd) {
  TextBuffer buffer("ab\r\ncd");
  buffer.Replace({3, 3}, "X");  // between CR and LF: the CR stays in the line as a byte
  EXPECT_EQ(buffer.LineText(0), "ab\rX");
  EXPECT_EQ(buffer.LineStart(1), 5u);
  buffer.Replace({4, 5}, "");  // the LF goes: one line with a bare CR
  EXPECT_EQ(buffer.LineCount(), 1u);
  EXPECT_EQ(buffer.LineText(0), "ab\rXcd");
  buffer.Replace({3, 4}, "\n");  // CR and a new LF make a CR LF again
  EXPECT_EQ(buffer.LineCount(), 2u);
  EXPECT_EQ(buffer.LineText(0), "ab");
  EXPECT_EQ(buffer.LineText(1), "cd");
  buffer.Replace({2, 3}, "");  // without its CR the LF alone still ends the line
  EXPECT_EQ(buffer.LineText(0), "ab");
  EXPECT_EQ(buffer.LineStart(1), 3u);
  EXPECT_EQ(buffer.Bytes(), "ab\ncd");
}

TEST(TextBufferLines, LoadingKeepsEveryByte) {
  std::string all;
  // The run holds a LF at 0x0A that ends a line, and a CR at 0x0D that does not, since 0x0E
  // follows it. The zero byte at the front must count as text too.
  for (int i = 0; i < 256; ++i) all += char(i);
  all += "\r\n\n\r";
  TextBuffer buffer(all);
  EXPECT_EQ(buffer.Bytes(), all);
  EXPECT_EQ(buffer.LineCount(), 4u);  // the LF at 0x0A, the CR LF, the bare LF
}

TEST(TextBufferColumns, TabsReachTheNextMultipleOfEight) {
  const TextBuffer buffer("x\r\n\tab\tc\r\nend");
  // Line 1 is "\tab\tc", starting at offset 3.
  const size_t displayed[] = {0, 8, 9, 10, 16, 17};
  // Byte and display columns part at the tabs: "c" is at offset 7, byte column 4, but is shown at
  // column 16, because the tab at column 10 reaches the next multiple of eight.
  for (size_t column = 0; column < 6; ++column) {
    EXPECT_EQ(buffer.DisplayColumn(3 + column), displayed[column]) << column;
    EXPECT_EQ(buffer.ToLineColumn(3 + column), (LineColumn{1, column}));
    EXPECT_EQ(buffer.FromLineColumn({1, column}), 3 + column);
    EXPECT_EQ(buffer.FromDisplayColumn(1, displayed[column]), 3 + column);
  }
  struct { size_t column, pos; } inside[] = {{5, 3}, {12, 6}, {15, 6}, {200, 8}};
  // A column inside a tab gives the tab's own offset: 12 and 15 lie within the tab shown from 10
  // to 15, at offset 6. Column 200 is past the line and gives its end, 8.
  for (const auto& c : inside) EXPECT_EQ(buffer.FromDisplayColumn(1, c.column), c.pos) << c.column;
  // Byte columns past the end of a line stop before its line end.
  EXPECT_EQ(buffer.FromLineColumn({0, 5}), 1u);
  EXPECT_EQ(buffer.FromLineColumn({7, 5}), buffer.Size());
}

TEST(TextBufferMoves, WordLineAndCharacterMoves) {
  // Offsets:         0123456789012 3 4567
  const TextBuffer b("foo_bar, baz9\r\n  x!");
  // Word moves pass over punctuation and line ends: from 0 past the comma to 9, and from 13 to 17
  // on the next line. With no later word the move goes to the end, 19. Character moves take the CR
  // LF as one, from 13 to 15 and back, and stay put at both ends of the text.
  struct { size_t from, nextWord, previousWord, next, previous; } cases[] = {
      {0, 9, 0, 1, 0},
      {3, 9, 0, 4, 2},
      {8, 9, 0, 9, 7},
      {9, 17, 0, 10, 8},
      {12, 17, 9, 13, 11},
      {13, 17, 9, 15, 12},
      {15, 17, 9, 16, 13},
      {17, 19, 9, 18, 16},
      {19, 19, 17, 19, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(b.NextWordStart(c.from), c.nextWord);
    EXPECT_EQ(b.PreviousWordStart(c.from), c.previousWord);
    EXPECT_EQ(b.NextPosition(c.from), c.next);
    EXPECT_EQ(b.PreviousPosition(c.from), c.previous);
  }
  EXPECT_EQ(b.LineStartOf(11), 0u);
  EXPECT_EQ(b.LineEndOf(11), 13u);
  EXPECT_EQ(b.LineStartOf(18), 15u);
  EXPECT_EQ(b.LineEndOf(15), 19u);
  EXPECT_EQ(b.WordAt(4), (Range{0, 7}));
  EXPECT_EQ(b.WordAt(7), (Range{0, 7}));  // just after a word
  // Between two spaces no word touches the position, so the range is empty and lies there.
  EXPECT_EQ(b.WordAt(16), (Range{16, 16}));
}

TEST(TextBufferSelection, ExtendingKeepsTheAnchorAndPositionsAreClamped) {
  TextBuffer buffer("hello world");
  buffer.SetCursor(6);
  buffer.SetCursor(11, true);
  EXPECT_EQ(buffer.CurrentSelection(), (Selection{6, 11}));
  EXPECT_EQ(buffer.SelectedText(), "world");
  // The cursor crosses the anchor, which stays at 6; AsRange puts the two ends in order.
  buffer.SetCursor(2, true);
  EXPECT_EQ(buffer.CurrentSelection().AsRange(), (Range{2, 6}));
  buffer.Select(50, 99);
  EXPECT_EQ(buffer.CurrentSelection(), (Selection{11, 11}));
}

// An edit at a cursor or selection, with the text and cursor it leaves.
struct EditCase {
  const char* name;
  std::string text;
  // Anchor first, then cursor: {3, 1} was selected backwards, and equal numbers are a cursor with
  // nothing selected.
  Selection selection;
  std::function<void(TextBuffer&)> key;
  std::string result;
  size_t cursor;
};

// The keys of the editor, as edits to put in a table.
using Key = std::function<void(TextBuffer&)>;
Key Typed(char c, bool overwrite = false) {
  // Captured by value, because the returned function runs after this call's parameters are gone.
  return [=](TextBuffer& b) { b.Type(c, overwrite); };
}
Key NewLine(bool autoIndent = true) {
  return [=](TextBuffer& b) { b.InsertNewLine(autoIndent); };
}
Key Paste(std::string text) {
  return [=](TextBuffer& b) { b.InsertText(text); };
}
const Key kBackspace = [](TextBuffer& b) { b.DeleteLeft(); };
const Key kDel = [](TextBuffer& b) { b.DeleteRight(); };
const Key kDeleteLine = [](TextBuffer& b) { b.DeleteLine(); };
const Key kDeleteToLineEnd = [](TextBuffer& b) { b.DeleteToLineEnd(); };

TEST(TextBufferEditing, KeysChangeTheTextAroundTheCursor) {
  // Overwriting at a line end has to insert, or the typed byte would take the place of the CR. A
  // new line copies the indent found before the cursor: in the second such case CR LF, space and
  // tab go in at 8 and the cursor lands at 12.
  const EditCase cases[] = {
      {"type inserts", "ac", {1, 1}, Typed('b'), "abc", 2},
      {"type replaces the selection", "aXYc", {3, 1}, Typed('b'), "abc", 2},
      {"overwrite replaces a byte", "aXc", {1, 1}, Typed('b', true), "abc", 2},
      {"overwrite inserts at a line end", "a\r\nc", {1, 1}, Typed('b', true), "ab\r\nc", 2},
      {"overwrite inserts at the end", "a", {1, 1}, Typed('b', true), "ab", 2},
      {"new line is CR LF", "ab", {1, 1}, NewLine(), "a\r\nb", 3},
      {"new line copies the indent", "x\r\n \tfoo", {8, 8}, NewLine(), "x\r\n \tfoo\r\n \t", 12},
      {"new line in the indent copies what is before the cursor", " \tfoo", {1, 1}, NewLine(),
       " \r\n \tfoo", 4},
      {"new line without auto-indent", "  a", {3, 3}, NewLine(false), "  a\r\n", 5},
      {"new line replaces the selection", "  abc", {3, 4}, NewLine(), "  a\r\n  c", 7},
      {"backspace joins a CR LF line as one", "a\r\nb", {3, 3}, kBackspace, "ab", 1},
      {"backspace takes a bare LF", "a\nb", {2, 2}, kBackspace, "ab", 1},
      {"backspace at the start does nothing", "ab", {0, 0}, kBackspace, "ab", 0},
      {"del takes a CR LF as one", "a\r\nb", {1, 1}, kDel, "ab", 1},
      {"del at the end does nothing", "ab", {2, 2}, kDel, "ab", 2},
      {"del with a selection deletes it", "abcd", {3, 1}, kDel, "ad", 1},
      {"paste replaces the selection", "abcd", {1, 3}, Paste("XYZ"), "aXYZd", 4},
      {"delete line takes its line end", "ab\r\ncd\r\nef", {5, 5}, kDeleteLine, "ab\r\nef", 4},
      {"delete the last line", "ab\r\ncd", {5, 5}, kDeleteLine, "ab\r\n", 4},
      {"delete to the line end", "abc\r\nd", {1, 1}, kDeleteToLineEnd, "a\r\nd", 1},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextBuffer buffer(c.text);
    buffer.Select(c.selection.anchor, c.selection.cursor);
    c.key(buffer);
    EXPECT_EQ(buffer.Bytes(), c.result);
    EXPECT_EQ(buffer.CurrentSelection(), (Selection{c.cursor, c.cursor}));
    // Keys that find nothing to delete must not mark the buffer modified, so the flag is expected
    // just where the text differs.
    EXPECT_EQ(buffer.Modified(), c.result != c.text);
  }
}

// A series of actions, then undo one step at a time: the text and selection after each undo.
struct UndoCase {
  const char* name;
  std::string text;
  std::function<void(TextBuffer&)> actions;
  // One entry per expected step, the latest first; an empty list means the actions must leave
  // nothing to undo.
  std::vector<std::pair<std::string, Selection>> undone;
};

void TypeText(TextBuffer& b, std::string_view text) {
  // One Type call per byte, as keys arrive, so that the buffer itself has to join them into a
  // step; InsertText would make a step of its own.
  for (char c : text) b.Type(c);
}

TEST(TextBufferUndo, StepsGroupAsAUserSeesThem) {
  const UndoCase cases[] = {
      {"typed bytes without a move are one step", "", [](TextBuffer& b) { TypeText(b, "hi you"); },
       {{"", {0, 0}}}},
      {"a move splits typing", "",
       [](TextBuffer& b) { TypeText(b, "ab"); b.SetCursor(0); b.SetCursor(2); TypeText(b, "cd"); },
       {{"ab", {2, 2}}, {"", {0, 0}}}},
      {"setting the cursor where it is does not split", "",
       [](TextBuffer& b) { TypeText(b, "ab"); b.SetCursor(2); TypeText(b, "cd"); }, {{"", {0, 0}}}},
      {"a new line is a step of its own", "",
       [](TextBuffer& b) { TypeText(b, "ab"); b.InsertNewLine(); TypeText(b, "cd"); },
       {{"ab\r\n", {4, 4}}, {"ab", {2, 2}}, {"", {0, 0}}}},
      {"a run of backspaces is one step", "abcd",
       [](TextBuffer& b) { b.SetCursor(4); b.DeleteLeft(); b.DeleteLeft(); b.DeleteLeft(); },
       {{"abcd", {4, 4}}}},
      {"a run of dels is one step", "abcd",
       [](TextBuffer& b) { b.SetCursor(1); b.DeleteRight(); b.DeleteRight(); }, {{"abcd", {1, 1}}}},
      {"typing then backspace are two steps", "",
       [](TextBuffer& b) { TypeText(b, "abc"); b.DeleteLeft(); }, {{"abc", {3, 3}}, {"", {0, 0}}}},
      {"typing over a selection restores it", "a12d",
       [](TextBuffer& b) { b.Select(3, 1); TypeText(b, "bc"); }, {{"a12d", {3, 1}}}},
      {"overwriting a word is one step", "abcd",
       [](TextBuffer& b) { b.SetCursor(1); b.Type('X', true); b.Type('Y', true); },
       {{"abcd", {1, 1}}}},
      {"each paste is a step", "",
       [](TextBuffer& b) { b.InsertText("ab"); b.InsertText("cd"); },
       {{"ab", {2, 2}}, {"", {0, 0}}}},
      {"a group is one step", "abc",
       [](TextBuffer& b) {
         b.SetCursor(1);
         // The group lasts until the lambda returns, so it is closed before the loop below calls
         // Undo. The cursor is set before it opens, and that is the position the undo brings back.
         const EditGroup group(b);
         b.Replace({0, 1}, "X");
         b.Replace({2, 3}, "YY");
         TypeText(b, "z");
       },
       {{"abc", {1, 1}}}},
      {"a move only is no step", "abc", [](TextBuffer& b) { b.SetCursor(2); b.Select(0, 3); }, {}},
  };
  for (const UndoCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextBuffer buffer(c.text);
    c.actions(buffer);
    // The state after the actions is kept, to be compared once everything has been undone and
    // redone.
    const std::string done = buffer.Bytes();
    const Selection after = buffer.CurrentSelection();
    for (const auto& [text, selection] : c.undone) {
      ASSERT_TRUE(buffer.Undo());
      EXPECT_EQ(buffer.Bytes(), text);
      EXPECT_EQ(buffer.CurrentSelection(), selection);
    }
    // A step left over here would mean that the actions were split more finely than the table
    // says.
    EXPECT_FALSE(buffer.CanUndo());
    EXPECT_FALSE(buffer.Modified());
    // Redo returns false when no step is left, which ends the loop.
    while (buffer.Redo()) {}
    EXPECT_EQ(buffer.Bytes(), done);
    EXPECT_EQ(buffer.CurrentSelection(), after);
  }
}

// A command that fails half-way (memory ran out) leaves the text as it found it: the group's
// edits are taken back, and what could be redone before still can be.
TEST(TextBufferUndo, AGroupLeftByAnExceptionIsTakenBackWhole) {
  TextBuffer buffer("one\ttwo\r\nthree");
  buffer.SetCursor(3);
  // Typing and undoing this leaves one step to redo, which the failed group below must not
  // discard.
  TypeText(buffer, "!");
  ASSERT_TRUE(buffer.Undo());
  buffer.Select(0, 3);
  try {
    // The group is destroyed while the exception unwinds, before the handler is entered, so its
    // edits are already taken back when the checks run. They add and remove line ends and insert a
    // long text, so the line table has to be restored as well as the bytes.
    const EditGroup group(buffer);
    buffer.Replace({0, 3}, "1\r\n\t");
    buffer.Replace({8, 13}, "");
    buffer.InsertText(std::string(10000, 'x'));
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
  }
  EXPECT_EQ(buffer.Bytes(), "one\ttwo\r\nthree");
  EXPECT_EQ(buffer.LineCount(), 2u);
  // "one" ends at column 3, the tab reaches 8, and "two" ends at 11.
  EXPECT_EQ(buffer.DisplayColumn(buffer.LineEnd(0)), 11u);
  EXPECT_EQ(buffer.CurrentSelection(), (Selection{0, 3}));
  EXPECT_FALSE(buffer.Modified());
  ASSERT_TRUE(buffer.Redo());
  EXPECT_EQ(buffer.Bytes(), "one!\ttwo\r\nthree");
}

TEST(TextBufferUndo, ModifiedTurnsOffWhereTheTextWasSaved) {
  TextBuffer buffer("x");
  buffer.SetCursor(1);
  TypeText(buffer, "ab");
  EXPECT_TRUE(buffer.Modified());
  // The saved state is "xab", and from here on Modified tells whether the buffer stands at that
  // point in its history.
  buffer.MarkSaved();
  EXPECT_FALSE(buffer.Modified());
  TypeText(buffer, "c");  // typing on after a save starts a new step
  EXPECT_TRUE(buffer.Modified());
  buffer.Undo();
  EXPECT_EQ(buffer.Bytes(), "xab");
  EXPECT_FALSE(buffer.Modified());
  // This goes back past the save to "x", which differs from the saved text.
  buffer.Undo();
  EXPECT_TRUE(buffer.Modified());
  buffer.Redo();
  EXPECT_FALSE(buffer.Modified());
  // Undo past the save and edit: the saved text can no longer be reached.
  buffer.Undo();
  // A new edit after an undo drops the steps that could be redone, and with them the way back to
  // "xab".
  buffer.InsertText("q");
  EXPECT_TRUE(buffer.Modified());
  buffer.Undo();
  EXPECT_EQ(buffer.Bytes(), "x");
  // "x" is the text the buffer started with, but the save moved the unmodified point away from it.
  EXPECT_TRUE(buffer.Modified());
  buffer.Redo();
  EXPECT_EQ(buffer.Bytes(), "xq");
  EXPECT_TRUE(buffer.Modified());
  // Loading forgets the history.
  buffer.Load("new");
  // A loaded text counts as unmodified, and neither Undo nor Redo leads back to the text before
  // it.
  EXPECT_FALSE(buffer.Modified());
  EXPECT_FALSE(buffer.CanUndo());
  EXPECT_FALSE(buffer.CanRedo());
}

}  // namespace
}  // namespace calcport::textbuf
