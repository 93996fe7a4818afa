// The second key of the editor's two-key commands (Ctrl+K, Ctrl+Q) is taken in either case and
// with Ctrl still held, as WordStar users type it.
#include <gtest/gtest.h>

#include "editor/editor_view.h"
#include "editor/file_editor.h"
#include "ui/desktop.h"
#include "ui/key_script.h"
#include "ui/ui_test_support.h"

namespace calcport::editor {
namespace {

using namespace ui;

class EditorBlockKeysTest : public ui::testing::UiTest {
 protected:
  EditorBlockKeysTest() { shared.app = &app; }
  std::string Run(std::string_view text, std::string_view keys) {
    auto w = std::make_unique<EditWindow>(app.GetDesktop().Extent(), "", shared);
    w->GetEditor().Buffer().Load(text);
    w->GetEditor().TextChanged();
    Editor& e = static_cast<EditWindow*>(app.InsertWindow(std::move(w)))->GetEditor();
    ui::testing::PushKeys(term, keys);
    RunScript();
    return e.Buffer().Bytes();
  }
  EditorShared shared;
};

TEST_F(EditorBlockKeysTest, TheSecondKeyActsInEitherCaseAndWithCtrl) {
  struct Case {
    const char* keys;
    const char* result;
  };
  const Case cases[] = {
      // Ctrl+Q Y deletes to the end of the line.
      {"{Right}{Right}{Right}{C-q}y", "one\r\nnext"},
      {"{Right}{Right}{Right}{C-q}Y", "one\r\nnext"},
      {"{Right}{Right}{Right}{C-q}{C-y}", "one\r\nnext"},
      // Ctrl+K B and Ctrl+K K mark a block, which Del then deletes.
      {"{C-k}b{Right}{Right}{C-k}k{Del}", "e two\r\nnext"},
      {"{C-k}B{Right}{Right}{C-k}K{Del}", "e two\r\nnext"},
      {"{C-k}{C-b}{Right}{Right}{C-k}{C-k}{Del}", "e two\r\nnext"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(Run("one two\r\nnext", c.keys), c.result);
    EXPECT_EQ(term.Bells(), 0);
  }
}

}  // namespace
}  // namespace calcport::editor
