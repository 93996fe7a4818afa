// The text editor view: a text buffer shown in a window's interior, with the cursor keys, the
// selection, the clipboard, undo, tabs, scrolling and find and replace.
#pragma once

#include <functional>
#include <string>

#include "textbuf/text_buffer.h"
#include "ui/view.h"

namespace calcport::ui {

class Application;
class Editor;
class ScrollBar;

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
  std::string name;
  FindSettings* search = nullptr;
};

// Returns the command that ended the dialog: kOk, kYes, kNo or kCancel.
using EditorDialogFunction = std::function<int(Application&, EditorDialog, EditorDialogData&)>;

// What every editor of one application shares: the clipboard, how to ask the user, and the last
// search for Search again.
struct EditorShared {
  Application* app = nullptr;  // asked for dialogs by an editor not yet on screen
  Editor* clipboard = nullptr;
  EditorDialogFunction dialog;  // none: every question is answered with cancel
  FindSettings search;
  enum class LastSearch { kNone, kFind, kReplace } last = LastSearch::kNone;
};

class Editor : public View {
 public:
  // The scroll bars may be null; they belong to the same owner.
  Editor(Rect bounds, ScrollBar* horizontal, ScrollBar* vertical, EditorShared& shared);

  textbuf::TextBuffer& Buffer() { return buffer_; }
  const textbuf::TextBuffer& Buffer() const { return buffer_; }
  bool Overwrite() const { return overwrite_; }
  bool IsClipboard() const { return shared_.clipboard == this; }
  EditorShared& Shared() { return shared_; }
  // The first line and display column shown.
  Point Delta() const { return delta_; }
  // The cursor's line and display column, 0-based.
  Point CursorLocation() const;
  // Changes or replaces the text; the view follows (scrolling, commands, a redraw).
  void TextChanged();

  // Clipboard work. Copy puts the selection into the clipboard, Paste inserts the clipboard's
  // selection at the cursor.
  bool ClipCopy();
  void ClipCut();
  void ClipPaste();
  // Selects the whole text: the clipboard holds what was last copied, selected.
  void SetClipboardText(const std::string& bytes);

  void Find();
  void Replace();
  void SearchAgain();

  void Draw(Surface& surface) override;
  void HandleEvent(Event& event) override;
  void SetState(uint16_t flag, bool on) override;
  void ChangeBounds(const Rect& bounds) override;

 protected:
  int Ask(EditorDialog kind, EditorDialogData& data) const;
  // Enables the commands the editor can do now, when it is the focused one.
  virtual void UpdateCommands();
  virtual void DisableOwnCommands();

 private:
  void HandleKey(Event& event);
  void HandleMouse(Event& event);
  void MoveTo(size_t pos, bool extend, bool keepGoal = false);
  void MoveLines(long lines, bool extend);
  size_t PositionAt(Point local) const;
  void ScrollTo(int column, int line);
  void TrackCursor();
  void UpdateScrollBars();
  void AfterEdit();
  bool InsertByte(uint8_t byte);
  // Searches from `from`; selects what it finds. Returns whether it found.
  bool FindNext(const FindSettings& search, size_t from);
  void DoSearchReplace();

  textbuf::TextBuffer buffer_;
  ScrollBar* hScroll_;
  ScrollBar* vScroll_;
  EditorShared& shared_;
  Point delta_;
  size_t goalColumn_ = 0;  // the display column Up and Down try to keep
  bool overwrite_ = false;
  bool autoIndent_ = true;
  bool settingScrollBars_ = false;
  bool mouseSelecting_ = false;
  char prefix_ = 0;  // 'k' or 'q' after Ctrl+K or Ctrl+Q, waiting for the second key
  size_t blockStart_ = 0, blockEnd_ = 0;
};

}  // namespace calcport::ui
