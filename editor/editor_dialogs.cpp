// The editors' standard dialogs.
#include "editor/editor_dialogs.h"

#include "ui/application.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/commands.h"
#include "ui/file_dialog.h"
#include "ui/history.h"
#include "ui/input_line.h"
#include "ui/message_box.h"
#include "ui/static_text.h"

namespace calcport::editor {

// Built of the toolkit's views, events and commands throughout.
using namespace ui;

// The frame is sized for the rows laid out below. "Find" has its two options from row 5 and its
// buttons from row 8, inside a height of 12; "Replace" has four options from row 8 and its buttons
// from row 13, inside a height of 16.
FindDialog::FindDialog(const FindSettings& settings, bool replace)
    : Dialog(Rect::Sized(0, 0, replace ? 40 : 38, replace ? 16 : 12), replace ? "Replace" : "Find"),
      replace_(replace) {
  const int width = Size().x;
  find_ = Add(std::make_unique<InputLine>(Rect{3, 3, width - 6, 4}, 80));
  Add(std::make_unique<Label>(Rect{2, 2, 17, 3}, "~T~ext to find", find_));
  Add(std::make_unique<History>(Rect{width - 6, 3, width - 3, 4}, find_, kFindHistory));
  int row = 5;
  if (replace) {
    replacement_ = Add(std::make_unique<InputLine>(Rect{3, 6, width - 6, 7}, 80));
    Add(std::make_unique<Label>(Rect{2, 5, 14, 6}, "~N~ew text", replacement_));
    Add(std::make_unique<History>(Rect{width - 6, 6, width - 3, 7}, replacement_, kReplaceHistory));
    row = 8;
  }
  std::vector<std::string> items = {"~C~ase sensitive", "~W~hole words only"};
  if (replace) {
    items.push_back("~P~rompt on replace");
    items.push_back("~R~eplace all");
  }
  // Taken before the next statement moves the items away; the button row needs it as well.
  const int count = static_cast<int>(items.size());
  options_ = Add(std::make_unique<CheckBoxes>(Rect{3, row, width - 3, row + count}, std::move(items)));
  // Bit n stands for the nth item in the list above, and Read takes the bits apart in the same
  // order. Case sensitive together with Replace all gives 1 + 8 = 9. A new item has to go at the
  // end, or both places change.
  uint32_t value = (settings.caseSensitive ? 1u : 0u) | (settings.wholeWords ? 2u : 0u);
  if (replace) value |= (settings.promptOnReplace ? 4u : 0u) | (settings.replaceAll ? 8u : 0u);
  options_->SetValue(value);
  const int buttons = row + count + 1;
  Add(std::make_unique<Button>(Rect::Sized(width / 2 - 12, buttons, 10, 2), "O~K~", kOk, true));
  Add(std::make_unique<Button>(Rect::Sized(width / 2 + 2, buttons, 10, 2), "Cancel", kCancel));
  find_->SetData(settings.find);
  if (replacement_) replacement_->SetData(settings.replace);
  find_->Select();
}

// In a "Find" dialog the replacement text and the two replace options stay as they were in
// `settings`, so a plain search does not lose those of the last replace; replacement_ is null
// there.
void FindDialog::Read(FindSettings& settings) const {
  settings.find = find_->Data();
  const uint32_t value = options_->Value();
  settings.caseSensitive = value & 1u;
  settings.wholeWords = value & 2u;
  if (replace_) {
    settings.replace = replacement_->Data();
    settings.promptOnReplace = value & 4u;
    settings.replaceAll = value & 8u;
  }
}

// The result is the command that ended the dialog. `data` works both ways: a name or search
// settings go in as the proposal, and come back changed unless the user cancelled.
int StdEditorDialog(Application& app, EditorDialog kind, EditorDialogData& data) {
  switch (kind) {
    case EditorDialog::kOutOfMemory:
      return MessageBox(app, "Not enough memory for this operation.", kError | kOkButton);
    case EditorDialog::kReadError:
      return MessageBox(app, "Error reading file " + data.name + ".", kError | kOkButton);
    case EditorDialog::kWriteError:
      return MessageBox(app, "Error writing file " + data.name + ".", kError | kOkButton);
    case EditorDialog::kCreateError:
      return MessageBox(app, "Error creating file " + data.name + ".", kError | kOkButton);
    case EditorDialog::kSaveModified:
      return MessageBox(app, data.name + " has been modified. Save?", kInformation | kYesNoCancel);
    case EditorDialog::kSaveUntitled:
      return MessageBox(app, "Save untitled file?", kInformation | kYesNoCancel);
    case EditorDialog::kSaveAs: {
      FileDialog dialog("*.*", "Save file as", "~N~ame", FileDialog::kOkButton, kSaveAsHistory);
      if (!data.name.empty()) dialog.SetName(data.name);
      const int result = app.ExecuteDialog(dialog);
      // After a cancel the name stays as the caller passed it.
      if (result != kCancel) data.name = dialog.FileName();
      return result;
    }
    case EditorDialog::kFind:
    case EditorDialog::kReplace: {
      // Without settings there is nothing to show or to fill in, so the caller gets the same
      // answer as from a cancelled dialog.
      if (!data.search) return kCancel;
      FindDialog dialog(*data.search, kind == EditorDialog::kReplace);
      const int result = app.ExecuteDialog(dialog);
      if (result != kCancel) dialog.Read(*data.search);
      return result;
    }
    case EditorDialog::kSearchFailed:
      return MessageBox(app, "Search string not found.", kError | kOkButton);
    case EditorDialog::kReplacePrompt:
      // `avoid` is the screen area of the match in question, handed on to the message box with the
      // question.
      return MessageBox(app, "Replace this occurence?", kInformation | kYesNoCancel, data.avoid);
    case EditorDialog::kReplaceFile:
      return MessageBox(app, data.name + " already exists. Replace?", kConfirmation | kYesButton | kNoButton);
    case EditorDialog::kRescueFound:
      return MessageBox(app, "A copy of this file rescued when the terminal went away is in " +
                                 data.name + ".", kInformation | kOkButton);
  }
  return kCancel;
}

}  // namespace calcport::editor
