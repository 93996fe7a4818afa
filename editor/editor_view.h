// The text editor view: a text buffer shown in a window's interior, with the cursor keys, the
// selection, the clipboard, undo, tabs, scrolling and find and replace.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "textbuf/text_buffer.h"
#include "ui/view.h"

namespace calcport::ui {
class Application;
class ScrollBar;
}  // namespace calcport::ui

namespace calcport::editor {

class Editor;

// The commands the editors answer. Their numbers are the standard ones of such toolkits.
enum EditorCommand : int {
  kCut = 20,
  kCopy = 21,
  kPaste = 22,
  kUndo = 23,
  kClear = 24,
  kNew = 30,
  kOpen = 31,
  kSave = 32,
  kSaveAs = 33,
  kSaveAll = 34,
  kChangeDir = 35,
  kDosShell = 36,
  kFind = 82,
  kReplace = 83,
  kSearchAgain = 84,
};

// What the editor's own keys do. They never appear in a menu or on the status line, so they are
// numbered apart from the commands above. The moves come first, kCharLeft to kTextEnd.
enum EditorKeyCommand : int {
  kCharLeft = 500,
  kCharRight,
  kWordLeft,
  kWordRight,
  kLineStart,
  kLineEnd,
  kLineUp,
  kLineDown,
  kPageUp,
  kPageDown,
  kTextStart,
  kTextEnd,
  kNewLine,
  kTabChar,
  kBackSpace,
  kDelChar,
  kDelWordLeft,
  kDelWordRight,
  kDelLine,
  kDelLineEnd,
  kInsMode,
  kRedo,
  kStartBlock,
  kEndBlock,
  kHideBlock,
  kCopyBlock,
  kMoveBlock,
  kDeleteBlock,
  kBlockPrefix,  // Ctrl+K: the next key is one of the block keys
  kQuickPrefix,  // Ctrl+Q: the next key is one of the quick keys
};

// Whether a key command moves the cursor: with Shift held it extends the selection.
bool IsMoveCommand(int command);

// The command of a key, after the prefix key before it (kBlockPrefix, kQuickPrefix or 0); 0 when
// the key has none. The second key of Ctrl+K and Ctrl+Q is a letter in either case, with Ctrl
// or without. `extend` tells whether Shift turned a move into a selection.
int EditorKeyCommandOf(const terminal::KeyEvent& key, int prefix, bool& extend);

// What an editor asks its user through the editor dialog function.
enum class EditorDialog {
  kOutOfMemory,
  kReadError,     // the file name in EditorDialogData::name
  kWriteError,
  kCreateError,
  kSaveModified,  // Yes, No or Cancel
  kSaveUntitled,
  kSaveAs,        // the name chosen comes back in name
  kFind,          // the settings in and out through search
  kReplace,
  kSearchFailed,
  kReplacePrompt,  // Yes, No or Cancel
  kReplaceFile,    // Save as onto an existing file: Yes or No
  kRescueFound,    // a rescued copy of the file opened is there, its name in name
};

struct FindSettings {
  std::string find, replace;
  bool caseSensitive = false;
  bool wholeWords = false;
  bool promptOnReplace = true;
  bool replaceAll = false;
};

struct EditorDialogData {
  EditorDialogData() = default;
  explicit EditorDialogData(std::string fileName) : name(std::move(fileName)) {}

  std::string name;
  FindSettings* search = nullptr;
  // The screen cells of the text a question is about, which its box must not cover.
  std::optional<ui::Rect> avoid;
};

// Returns the command that ended the dialog: kOk, kYes, kNo or kCancel.
using EditorDialogFunction =
    std::function<int(ui::Application&, EditorDialog, EditorDialogData&)>;

// What every editor of one application shares: the clipboard, how to ask the user, and the last
// search for Search again.
struct EditorShared {
  ui::Application* app = nullptr;  // asked for dialogs by an editor not yet on screen
  Editor* clipboard = nullptr;
  EditorDialogFunction dialog;  // none: every question is answered with cancel
  FindSettings search;
  enum class LastSearch { kNone, kFind, kReplace } last = LastSearch::kNone;
};

class Editor : public ui::View {
 public:
  // The scroll bars may be null; they belong to the same owner.
  Editor(ui::Rect bounds, ui::ScrollBar* horizontal, ui::ScrollBar* vertical,
         EditorShared& shared);

  textbuf::TextBuffer& Buffer() { return buffer_; }
  const textbuf::TextBuffer& Buffer() const { return buffer_; }
  bool Overwrite() const { return overwrite_; }
  bool IsClipboard() const { return shared_.clipboard == this; }
  EditorShared& Shared() { return shared_; }
  // The first line and display column shown.
  ui::Point Delta() const { return delta_; }
  // The cursor's line and display column, 0-based.
  ui::Point CursorLocation() const;
  // Changes or replaces the text; the view follows (scrolling, commands, a redraw).
  void TextChanged();

  // Clipboard work. Copy puts the selection into the clipboard, Paste inserts the clipboard's
  // selection at the cursor.
  bool ClipCopy();
  void ClipCut();
  void ClipPaste();
  // Text pasted into the terminal: inserted as it is, in place of the selection, as one undo
  // step, with no indent added and nothing in it taken for a key.
  void InsertPasted(std::string_view bytes);
  // Selects the whole text: the clipboard holds what was last copied, selected.
  void SetClipboardText(const std::string& bytes);

  // Runs one of the editor's commands (the standard ones above or a key command): the menus,
  // the status line and the keys all come here. `extend` makes a move extend the selection.
  // Returns whether the editor knows the command.
  bool ExecuteCommand(int command, bool extend = false);

  void Draw(ui::Surface& surface) override;
  void HandleEvent(ui::Event& event) override;
  void SetState(uint16_t flag, bool on) override;
  void ChangeBounds(const ui::Rect& bounds) override;

 protected:
  int Ask(EditorDialog kind, EditorDialogData& data) const;
  // Enables the commands the editor can do now, when it is the focused one.
  virtual void UpdateCommands();
  virtual void DisableOwnCommands();

 private:
  void HandleKey(ui::Event& event);
  void HandleMouse(ui::Event& event);
  bool Move(int command, bool extend);
  void ToggleOverwrite();
  // The marked block (Ctrl+K B .. Ctrl+K K), or the selection when it is not empty.
  std::optional<textbuf::Range> Block() const;
  void BlockCommand(int command);
  void MoveTo(size_t pos, bool extend, bool keepGoal = false);
  void MoveLines(long lines, bool extend);
  size_t PositionAt(ui::Point local) const;
  void ScrollTo(int column, int line);
  void TrackCursor();
  // The rows of the selection that are shown, in screen cells.
  ui::Rect SelectionOnScreen() const;
  void UpdateScrollBars();
  void AfterEdit();
  bool InsertByte(uint8_t byte);
  // Searches from `from`; selects what it finds. Returns whether it found.
  bool FindNext(const FindSettings& search, size_t from);
  // Find, or with `replace` Replace: asks for the settings, then searches.
  void Search(bool replace);
  void DoSearchReplace();

  textbuf::TextBuffer buffer_;
  ui::ScrollBar* hScroll_;
  ui::ScrollBar* vScroll_;
  EditorShared& shared_;
  ui::Point delta_;
  size_t goalColumn_ = 0;  // the display column Up and Down try to keep
  bool overwrite_ = false;
  bool autoIndent_ = true;
  bool settingScrollBars_ = false;
  bool mouseSelecting_ = false;
  int prefix_ = 0;  // kBlockPrefix or kQuickPrefix, waiting for the second key
  size_t blockStart_ = 0, blockEnd_ = 0;
  // Whether blockStart_..blockEnd_ still names the text marked: any edit but a block command's
  // own forgets the block, so that it never names other text than the one the user marked.
  bool blockMarked_ = false;
};

}  // namespace calcport::editor
