// The editor command.
#include "editor/editor.h"

#include "screen/notice.h"

namespace calcport::editor {

void RunEditor(terminal::Console& console) {
  screen::ShowNotice(console, {"The editor is not available in this version."});
}

}  // namespace calcport::editor
