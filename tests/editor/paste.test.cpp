// Text pasted into the terminal reaches the focused editor as text, not as keys.
#include <gtest/gtest.h>

#include "editor/editor_test_support.h"
#include "editor/file_editor.h"

namespace calcport::editor {
namespace {

using testing::EditorTest;

// Typed, the Enter would indent "c" as deep as "a", and Ctrl+Y (0x19 here) would delete a line.
TEST_F(EditorTest, APasteGoesInAsItIsAndOneUndoTakesItBack) {
  EditWindow* window = app.OpenEditor("", true);
  ASSERT_NE(window, nullptr);
  const textbuf::TextBuffer& text = window->GetEditor().Buffer();
  Keys("    a{C-k}");
  term.Paste("b\r\nc\r\n\x19 {End}");
  Keys("!");
  Run();
  EXPECT_EQ(text.Bytes(), "    ab\r\nc\r\n\x19 {End}!");
  Keys("{C-u}");
  Run();
  EXPECT_EQ(text.Bytes(), "    ab\r\nc\r\n\x19 {End}");
  Keys("{C-u}");
  Run();
  EXPECT_EQ(text.Bytes(), "    a");
}

// The paste replaces the selection, as typing does.
TEST_F(EditorTest, APasteReplacesTheSelection) {
  EditWindow* window = app.OpenEditor("", true);
  ASSERT_NE(window, nullptr);
  Keys("one two{S-Left}{S-Left}{S-Left}");
  term.Paste("2");
  Run();
  EXPECT_EQ(window->GetEditor().Buffer().Bytes(), "one 2");
}

}  // namespace
}  // namespace calcport::editor
