// The editor view on the headless screen: editing keys, selection, the clipboard, undo,
// drawing of bytes and tabs, sideways scrolling, the indicator and the mouse.
#include "editor/editor_view.h"

#include <gtest/gtest.h>

#include "editor/file_editor.h"
#include "ui/desktop.h"
#include "ui/key_script.h"
#include "ui/ui_test_support.h"

namespace calcport::editor {
namespace {

using namespace ui;

using terminal::MouseAction;

// Plays keys and mouse actions into an editor window and checks the bytes, cursor, scrolling,
// colours and screen cells that result. Open loads a text and puts its window in front; Run does
// that too, plays the keys and returns the buffer. Input has to be queued before RunScript, and
// the cell checks read the screen it leaves. All windows use one EditorShared, whose clipboard is
// the editor of a hidden window made by the constructor, so cut and copied text passes from one
// window to another.
class EditorViewTest : public ui::testing::UiTest {
 protected:
  EditorViewTest() {
    shared.app = &app;
    auto clip = std::make_unique<EditWindow>(app.GetDesktop().Extent(), "", shared);
    clip->Hide();
    // The window was hidden before it was added, so it never covers the text under test. Ownership
    // passes to the desktop here, which is why the next line goes through the returned pointer and
    // not through the emptied one.
    clipboard = app.GetDesktop().Add(std::move(clip));
    shared.clipboard = &clipboard->GetEditor();
  }
  // A window over the whole desktop, which is the whole screen here: its text starts at screen
  // cell (1, 1) and its lower frame line is row 24.
  EditWindow* Open(std::string_view text) {
    auto w = std::make_unique<EditWindow>(app.GetDesktop().Extent(), "", shared);
    w->GetEditor().Buffer().Load(text);
    w->GetEditor().TextChanged();
    // The cast holds because the window inserted is the EditWindow made above. The application
    // owns it from here on, and callers just borrow the pointer.
    return static_cast<EditWindow*>(app.InsertWindow(std::move(w)));
  }
  std::string Run(std::string_view text, std::string_view keys) {
    // The clipboard outlives each window, so text copied by one case would otherwise be pasted by
    // the next. The case of pasting from an empty clipboard comes after one that copies "ab" and
    // depends on this.
    shared.clipboard->SetClipboardText("");
    Editor& e = Open(text)->GetEditor();
    ui::testing::PushKeys(term, keys);
    RunScript();
    return e.Buffer().Bytes();
  }

  EditorShared shared;
  EditWindow* clipboard;
};

// One row of the table below. The keys are played with the cursor at the start of the text, and
// the expected string is the whole buffer afterwards, line ends included.
struct EditCase {
  const char* what;
  std::string text;
  std::string keys;
  std::string expected;
};

TEST_F(EditorViewTest, KeySequencesGiveTheirTexts) {
  // Some rows need following step by step. In "ab{Left}c{C-u}" the cursor move ends the typing
  // step, so undo takes back just the "c". The redo row builds "xab", then "xacb", undoes both
  // steps and redoes both. In the capitals row, "b" is marked and copied to give "abcdb", then the
  // line is deleted from its start, and "x" is left. Moving the block twice brings "abcd" back
  // through "bcda", because the moved "a" stays marked.
  const EditCase cases[] = {
      {"typing", "", "abc", "abc"},
      {"typing in the middle", "ac", "{Right}b", "abc"},
      {"overwrite replaces bytes", "abcd", "{Ins}XY", "XYcd"},
      {"overwrite toggled back inserts", "ab", "{Ins}{Ins}X", "Xab"},
      {"Enter inserts CR LF", "ab", "{Right}{Enter}", "a\r\nb"},
      {"Enter keeps the indent", "  x", "{End}{Enter}y", "  x\r\n  y"},
      {"Backspace takes CR LF as one", "a\r\nb", "{C-End}{Bksp}{Bksp}", "a"},
      {"Del", "abc", "{Del}", "bc"},
      {"Ctrl+Right by words", "one two three", "{C-Right}{C-Right}X", "one two Xthree"},
      {"Ctrl+Left by words", "one two", "{End}{C-Left}X", "one Xtwo"},
      {"typing replaces the selection", "hello world", "{S-C-Right}X", "Xworld"},
      {"Shift+Home selects to the line start", "abc", "{End}{S-Home}X", "X"},
      {"Backspace deletes the selection", "abcd", "{Right}{S-Right}{S-Right}{Bksp}", "ad"},
      {"cut and paste", "abc", "{S-Right}{S-Del}{End}{S-Ins}", "bca"},
      {"copy and paste", "ab", "{S-End}{C-Ins}{End}{S-Ins}{S-Ins}", "ababab"},
      {"clear", "abc", "{S-Right}{S-Right}{C-Del}", "c"},
      {"paste with an empty clipboard does nothing", "ab", "{S-Ins}", "ab"},
      {"a typed word is one undo step", "x", "{End}abc{C-u}", "x"},
      {"undo goes back step by step", "", "ab{Left}c{C-u}", "ab"},
      {"undo of a cut", "abc", "{S-Right}{S-Del}{C-u}", "abc"},
      {"Ctrl+Y deletes the line", "a\r\nb\r\nc", "{Down}{C-y}", "a\r\nc"},
      {"Ctrl+Q Y deletes to the line end", "abc def", "{Right}{Right}{Right}{C-q}y", "abc"},
      {"Up and Down keep the column", "abcd\r\nx\r\nabcd", "{End}{Down}{Down}Z", "abcd\r\nx\r\nabcdZ"},
      {"Tab inserts a tab byte", "", "{Tab}x", "\tx"},
      {"WordStar moves", "ab\r\ncd", "{C-d}{C-x}{C-s}X", "ab\r\nXcd"},
      {"Ctrl+K B and K mark a block", "abcd", "{Right}{C-k}b{Right}{Right}{C-k}k{C-Del}", "ad"},
      {"Ctrl+K H hides the block", "abcd", "{S-End}{C-k}hX", "abcdX"},
      {"a bare LF is a line end", "a\nb", "{Down}X", "a\nXb"},
      {"Ctrl+Home and Ctrl+End", "ab\r\ncd", "{C-End}Y{C-Home}X", "Xab\r\ncdY"},
      {"Ctrl+PgDn goes to the end", "ab\r\ncd", "{C-PgDn}Y", "ab\r\ncdY"},
      {"Ctrl+K C copies the block to the cursor", "abcd", "{Right}{C-k}b{Right}{C-k}k{End}{C-k}c",
       "abcdb"},
      {"Ctrl+K V moves the block to the cursor", "abcd", "{C-k}b{Right}{C-k}k{End}{C-k}v", "bcda"},
      {"the moved block stays marked", "abcd", "{C-k}b{Right}{C-k}k{End}{C-k}v{C-Home}{C-k}v",
       "abcd"},
      {"Ctrl+K V into the block itself does nothing", "abcd",
       "{C-k}b{Right}{Right}{Right}{C-k}k{Left}{Left}{C-k}v", "abcd"},
      {"Ctrl+K Y deletes the block", "abcd", "{Right}{C-k}b{Right}{Right}{C-k}k{C-Home}{C-k}y", "ad"},
      {"second keys in capitals", "abcd", "{Right}{C-k}B{Right}{C-k}K{End}{C-k}C{C-q}R{C-q}Yx",
       "x"},
      {"an edit forgets the block", "abcd", "{C-k}b{Right}{C-k}k{End}X{C-k}c", "abcdX"},
      {"Ctrl+Q S, D, R and C", "ab\r\ncd", "{Down}{Right}{C-q}sX{C-q}dY{C-q}rZ{C-q}cW",
       "Zab\r\nXcdYW"},
      {"Ctrl+T deletes the word right", "one two three", "{C-f}{C-t}", "one three"},
      {"Ctrl+Backspace deletes the word left", "one two", "{End}{C-Bksp}", "one "},
      {"Ctrl+G deletes right", "abc", "{Right}{C-g}", "ac"},
      {"Ctrl+V toggles overwrite", "ab", "{C-v}X{C-v}Y", "XYb"},
      {"Alt+Backspace undoes", "x", "{End}ab{A-Bksp}", "x"},
      {"Shift+Alt+Backspace redoes", "x", "{End}ab{Left}c{C-u}{C-u}{A-S-Bksp}{A-S-Bksp}",
       "xacb"},
      {"Ctrl+^ redoes too", "x", "{End}ab{C-u}\x1e", "xab"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(c.text, c.keys), c.expected);
  }
}

TEST_F(EditorViewTest, ACharacterTheCodePageHasIsStoredAsItsByteAndOthersBeep) {
  Editor& e = Open("")->GetEditor();
  term.PushChar(0x82);  // é
  // What the terminal delivers for a character without a CP437 byte.
  term.PushKey(terminal::Key::None);
  RunScript();
  EXPECT_EQ(e.Buffer().Bytes(), "\x82");
  // The one bell belongs to the key without a character; the byte 0x82 went in silently.
  EXPECT_EQ(term.Bells(), 1);
}

TEST_F(EditorViewTest, BytesShowAsTheirGlyphsAndTabsReachTheNextMultipleOfEight) {
  Open("ab\tC\x01\xB0\r\n\x0D\x1A");
  RunScript();
  EXPECT_EQ(Char(1, 1), 'a');
  // "ab" fills text columns 0 and 1, so the tab covers columns 2 to 7 and "C" stands in column 8.
  // The frame shifts everything by one: blanks in cells 3 to 8 and "C" in cell 9.
  for (int x = 3; x <= 8; ++x) EXPECT_EQ(Char(x, 1), ' ') << x;
  EXPECT_EQ(Char(9, 1), 'C');
  EXPECT_EQ(Char(10, 1), 0x01);
  EXPECT_EQ(Char(11, 1), 0xB0);
  EXPECT_EQ(Char(12, 1), ' ');  // the line end is not shown
  EXPECT_EQ(Char(1, 2), 0x0D);  // a lone CR is a byte of the line
  EXPECT_EQ(Char(2, 2), 0x1A);
  EXPECT_EQ(Attr(1, 1), 0x1E);
}

TEST_F(EditorViewTest, SelectedTextIsDrawnInTheSelectionColour) {
  Open("abc");
  ui::testing::PushKeys(term, "{S-Right}");
  RunScript();
  // Shift+Right selects just the "a", so the cell next to it must keep the ordinary text colour.
  EXPECT_EQ(Attr(1, 1), 0x71);
  EXPECT_EQ(Attr(2, 1), 0x1E);
}

TEST_F(EditorViewTest, TheTextTakesTheColoursOfTheWindowItIsIn) {
  EditWindow* w = Open("abc");
  // The colours are changed after the window is open, so the view has to ask its window for them
  // when it draws.
  w->SetColours(palette::kCyanWindow);
  ui::testing::PushKeys(term, "{S-Right}");
  RunScript();
  EXPECT_EQ(Attr(1, 1), palette::kCyanWindow.selectedText);
  EXPECT_EQ(Attr(2, 1), palette::kCyanWindow.text);
  EXPECT_EQ(Attr(3, 24), palette::kCyanWindow.frameActive) << "the indicator";
}

TEST_F(EditorViewTest, LongLinesScrollSidewaysAndTheIndicatorFollows) {
  const std::string line(200, 'x');
  Editor& e = Open(line + "END")->GetEditor();
  ui::testing::PushKeys(term, "{End}");
  RunScript();
  EXPECT_GT(e.Delta().x, 0);
  // The interior is 78 columns wide; the cursor stands just after "END" in its last column.
  EXPECT_EQ(Text(75, 78, 1), "END");
  ASSERT_TRUE(term.ShownCursor().visible);
  EXPECT_EQ(CursorAt(), (Point{78, 1}));
  // The line has 203 characters, so the cursor after them is in column 203 counted from 0, and the
  // indicator counts from 1. Shown in the last of 78 columns, this means that 126 columns are
  // scrolled away.
  EXPECT_NE(Row(24).find(" 1:204 "), std::string::npos);
  ui::testing::PushKeys(term, "{Home}");
  RunScript();
  EXPECT_EQ(e.Delta().x, 0);
  EXPECT_EQ(Char(1, 1), 'x');
}

TEST_F(EditorViewTest, TheFrameShowsLineColumnAndTheModifiedMark) {
  Open("ab\r\ncd");
  ui::testing::PushKeys(term, "{Down}{End}");
  RunScript();
  // After Down and End the cursor stands behind "cd" on the second line: column 2 counted from 0,
  // shown as 3.
  EXPECT_NE(Row(24).find(" 2:3 "), std::string::npos);
  EXPECT_NE(Char(2, 24), '*');
  term.Type("!");
  RunScript();
  EXPECT_EQ(Char(2, 24), '*');
  EXPECT_NE(Row(24).find(" 2:4 "), std::string::npos);
}

TEST_F(EditorViewTest, OverwriteShowsABlockCursor) {
  Open("ab");
  RunScript();
  ASSERT_TRUE(term.ShownCursor().visible);
  EXPECT_FALSE(term.ShownCursor().block);
  ui::testing::PushKeys(term, "{Ins}");
  RunScript();
  // The shape is worth checking only while the cursor is visible, so a hidden one ends the test
  // here.
  ASSERT_TRUE(term.ShownCursor().visible);
  EXPECT_TRUE(term.ShownCursor().block);
}

TEST_F(EditorViewTest, PageDownMovesAScreenAndScrolls) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\r\n";
  Editor& e = Open(text)->GetEditor();
  ui::testing::PushKeys(term, "{PgDn}");
  RunScript();
  // 23 rows of text: a page is 22 lines.
  EXPECT_EQ(e.CursorLocation().y, 22);
  EXPECT_EQ(e.Delta().y, 22);
  EXPECT_EQ(Text(1, 8, 1), "line 22");
}

TEST_F(EditorViewTest, TheMouseClicksDragsDoubleClicksAndScrolls) {
  std::string text = "hello world\r\nsecond line\r\n";
  // The window shows 23 rows, so these extra lines give the wheel something to scroll to.
  for (int i = 0; i < 50; ++i) text += "more\r\n";
  Editor& e = Open(text)->GetEditor();
  term.Click(1 + 3, 1 + 1);  // line 2, column 4
  term.Type("X");
  RunScript();
  EXPECT_EQ(e.Buffer().LineText(1), "secXond line");

  // The drag ends on column 5, the space after "hello", which is not taken in: the selection runs
  // up to the cell where the button is released.
  term.Drag(1 + 0, 1, 1 + 5, 1);
  RunScript();
  EXPECT_EQ(e.Buffer().SelectedText(), "hello");

  // Text column 8 is the "r" of "world"; a double click anywhere in a word should select the whole
  // of it.
  term.Mouse(MouseAction::DoubleClick, 1 + 8, 1);
  RunScript();
  EXPECT_EQ(e.Buffer().SelectedText(), "world");

  const size_t cursor = e.Buffer().Cursor();
  term.Mouse(MouseAction::WheelDown, 10, 10, 0);
  RunScript();
  // One wheel step scrolls three lines, and the cursor stays where it was in the text, even though
  // its line is now above the window.
  EXPECT_EQ(e.Delta().y, 3);
  EXPECT_EQ(e.Buffer().Cursor(), cursor);
  EXPECT_EQ(Text(1, 5, 1), "more");
}

TEST_F(EditorViewTest, TheScrollBarMovesTheTextNotTheCursor) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "row " + std::to_string(i) + "\r\n";
  Editor& e = Open(text)->GetEditor();
  term.Click(79, 23);  // the vertical bar's lower arrow
  RunScript();
  EXPECT_EQ(e.Delta().y, 1);
  EXPECT_EQ(e.CursorLocation().y, 0);
  EXPECT_EQ(Text(1, 6, 1), "row 1");
}

}  // namespace
}  // namespace calcport::editor
