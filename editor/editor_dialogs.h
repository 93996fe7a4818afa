// The editors' standard dialogs: the message boxes for file errors and unsaved text, the
// "Save file as" file dialog, and the "Find" and "Replace" dialogs.
#pragma once

#include <memory>

#include "editor/editor_view.h"
#include "ui/dialog.h"

namespace calcport::ui {
class CheckBoxes;
class InputLine;
}  // namespace calcport::ui

namespace calcport::editor {

// History list ids of the dialogs' input lines.
inline constexpr int kFindHistory = 10, kReplaceHistory = 11, kSaveAsHistory = 101;

// "Find" and, with `replace`, "Replace": the texts and options of the settings, handed back
// by Read once the dialog has ended with OK.
class FindDialog : public ui::Dialog {
 public:
  FindDialog(const FindSettings& settings, bool replace);
  void Read(FindSettings& settings) const;

 private:
  bool replace_;
  ui::InputLine* find_;
  ui::InputLine* replacement_ = nullptr;
  ui::CheckBoxes* options_;
};

// Answers each request with the dialog made for it; the function to put in
// EditorShared::dialog.
int StdEditorDialog(ui::Application& app, EditorDialog kind, EditorDialogData& data);

}  // namespace calcport::editor
