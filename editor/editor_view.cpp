// The editor view: keys, mouse, drawing, scrolling, the clipboard and searching.
#include "editor/editor_view.h"

#include <algorithm>

#include "textbuf/search.h"
#include "ui/application.h"
#include "ui/commands.h"
#include "ui/scroll_bar.h"

namespace calcport::editor {

// Built of the toolkit's views, events and commands throughout.
using namespace ui;

using terminal::Key;
using terminal::kAlt;
using terminal::kCtrl;
using terminal::kShift;
using terminal::MouseAction;

namespace {
// Long lines scroll sideways as far as this at least; further when the cursor goes further.
constexpr int kMinimumLineWidth = 256;
constexpr int kWheelLines = 3;
}  // namespace

// Either scroll bar may be null; UpdateScrollBars and HandleEvent check each one before using it.
Editor::Editor(Rect bounds, ScrollBar* horizontal, ScrollBar* vertical, EditorShared& shared)
    : View(bounds), hScroll_(horizontal), vScroll_(vertical), shared_(shared) {
  options_ |= kSelectable;
  SetGrowMode(kGrowHiX | kGrowHiY);
  ShowCursor();
  UpdateScrollBars();
}

// The location is counted in the text, not in the view: x is a display column with tabs expanded,
// y a line from 0. Subtracting delta_ gives the cell in the view.
Point Editor::CursorLocation() const {
  const size_t pos = buffer_.Cursor();
  return {static_cast<int>(buffer_.DisplayColumn(pos)), static_cast<int>(buffer_.LineOf(pos))};
}

// A view that belongs to no application yet falls back on the shared one. With no application or
// no dialog function the answer is kCancel, which the search code takes as "stop, change nothing".
int Editor::Ask(EditorDialog kind, EditorDialogData& data) const {
  Application* app = App() ? App() : shared_.app;
  if (!shared_.dialog || !app) return kCancel;
  return shared_.dialog(*app, kind, data);
}

// The marked block is kept as two byte offsets, which an edit can leave pointing at other text, so
// every edit drops the mark. A command that wants a mark afterwards sets it after this call.
void Editor::TextChanged() {
  blockMarked_ = false;
  TrackCursor();
  UpdateCommands();
  DrawView();
}

// ---- Drawing ----

void Editor::Draw(Surface& s) {
  const uint8_t normal = Colours().text, selected = Colours().selectedText;
  const textbuf::Range sel = buffer_.CurrentSelection().AsRange();
  const int width = Size().x, height = Size().y;
  for (int y = 0; y < height; ++y) {
    const size_t line = static_cast<size_t>(delta_.y + y);
    if (line >= buffer_.LineCount()) {
      s.Fill({0, y, width, y + 1}, ' ', normal);
      continue;
    }
    const size_t start = buffer_.LineStart(line), end = buffer_.LineEnd(line);
    // Drawing starts at the byte under the left edge; a tab crossing the edge shows its rest.
    const size_t shownFirst = buffer_.FromDisplayColumn(line, static_cast<size_t>(delta_.x));
    // This can lie left of the view. If tabs are 8 wide, delta_.x is 4 and the line starts with a
    // tab, column starts at 0 and only the cells 4 to 7 are put on the screen.
    int column = static_cast<int>(buffer_.DisplayColumn(shownFirst));
    const int last = delta_.x + width;
    for (size_t pos = std::max(shownFirst, start); pos < end && column < last; ++pos) {
      const uint8_t byte = static_cast<uint8_t>(buffer_.At(pos));
      const uint8_t attr = (pos >= sel.begin && pos < sel.end) ? selected : normal;
      // A tab reaches to the next multiple of kTabWidth: with a width of 8 it takes 3 cells at
      // column 5 and all 8 at column 8.
      const int cells = byte == '\t' ? static_cast<int>(textbuf::kTabWidth) -
                                           column % static_cast<int>(textbuf::kTabWidth)
                                     : 1;
      for (int i = 0; i < cells; ++i, ++column)
        if (column >= delta_.x && column < last)
          s.Put(column - delta_.x, y, byte == '\t' ? ' ' : byte, attr);
    }
    // A selected line end shows as one selected blank after the line.
    const bool endSelected = end < buffer_.Size() && end >= sel.begin && end < sel.end;
    // When the line ends left of the view, column - delta_.x is negative; the blanks then start at
    // cell 0 and none of them counts as the first, so a selected line end does not show.
    for (int x = std::max(0, column - delta_.x); x < width; ++x) {
      const bool first = x == column - delta_.x;
      s.Put(x, y, ' ', first && endSelected ? selected : normal);
    }
  }
}

// ---- Scrolling ----

void Editor::ScrollTo(int column, int line) {
  const int lines = static_cast<int>(buffer_.LineCount());
  column = std::max(0, column);
  // The last line may stand alone at the top; callers that want a full last page limit the line
  // themselves. The screen cursor is not moved here, so a caller follows up with SetCursor or with
  // a move that runs TrackCursor.
  line = std::clamp(line, 0, std::max(0, lines - 1));
  if (column == delta_.x && line == delta_.y) return;
  delta_ = {column, line};
  UpdateScrollBars();
  DrawView();
}

void Editor::TrackCursor() {
  const Point c = CursorLocation();
  const Point size = Size();
  Point d = delta_;
  if (c.x < d.x) d.x = c.x;
  else if (c.x >= d.x + size.x) d.x = c.x - size.x + 1;
  if (c.y < d.y) d.y = c.y;
  else if (c.y >= d.y + size.y) d.y = c.y - size.y + 1;
  // In a view of height 0 the step above gives the line after the cursor's, which may be past the
  // end; this keeps the top on an existing line.
  d.y = std::min(d.y, std::max(0, static_cast<int>(buffer_.LineCount()) - 1));
  if (!(d == delta_)) {
    delta_ = d;
    DrawView();
  }
  SetCursor(c.x - delta_.x, c.y - delta_.y);
  UpdateScrollBars();
}

Rect Editor::SelectionOnScreen() const {
  const textbuf::Range sel = buffer_.CurrentSelection().AsRange();
  const int first = static_cast<int>(buffer_.LineOf(sel.begin)) - delta_.y;
  const int last = static_cast<int>(buffer_.LineOf(sel.end)) - delta_.y;
  const Rect rows = Rect{0, first, Size().x, last + 1}.Intersect(Extent());
  const Point origin = MakeGlobal({0, 0});
  return rows.Moved(origin.x, origin.y);
}

void Editor::UpdateScrollBars() {
  // HandleEvent ignores scroll bar broadcasts while this is set. One arriving between the two
  // updates would otherwise copy the horizontal bar's old value back into delta_.
  settingScrollBars_ = true;
  const Point size = Size();
  if (vScroll_) {
    const int lines = static_cast<int>(buffer_.LineCount());
    // The range ends where the last page is full: 100 lines in 20 rows give 0 to 80. A page step
    // of 19 keeps one line of the old page in sight.
    vScroll_->SetParams(delta_.y, 0, std::max(0, lines - size.y), std::max(1, size.y - 1), 1);
  }
  if (hScroll_) {
    // Only the cursor widens the range, not the longest line: in a view 80 wide the bar goes to
    // 176 until the cursor passes column 255.
    const int widest = std::max(kMinimumLineWidth, CursorLocation().x + 1);
    hScroll_->SetParams(delta_.x, 0, std::max(0, widest - size.x), std::max(1, size.x / 2), 1);
  }
  settingScrollBars_ = false;
}

void Editor::ChangeBounds(const Rect& bounds) {
  View::ChangeBounds(bounds);
  // A smaller view may have left the cursor outside.
  TrackCursor();
}

// ---- Moves ----

void Editor::MoveTo(size_t pos, bool extend, bool keepGoal) {
  buffer_.SetCursor(pos, extend);
  // The goal column is where vertical moves try to land. MoveLines keeps it, so going down from
  // column 30 through a line of 10 characters and on to a long one ends at column 30 again.
  if (!keepGoal) goalColumn_ = buffer_.DisplayColumn(buffer_.Cursor());
  TrackCursor();
  UpdateCommands();
  DrawView();
}

void Editor::MoveLines(long lines, bool extend) {
  const long line = static_cast<long>(buffer_.LineOf(buffer_.Cursor())) + lines;
  const long last = static_cast<long>(buffer_.LineCount()) - 1;
  const size_t target = static_cast<size_t>(std::clamp(line, 0L, last));
  MoveTo(buffer_.FromDisplayColumn(target, goalColumn_), extend, true);
}

size_t Editor::PositionAt(Point local) const {
  const long line = std::max(0L, static_cast<long>(delta_.y) + local.y);
  const long last = static_cast<long>(buffer_.LineCount()) - 1;
  const int column = std::max(0, delta_.x + local.x);
  return buffer_.FromDisplayColumn(static_cast<size_t>(std::min(line, last)),
                                   static_cast<size_t>(column));
}

// ---- Editing ----

void Editor::AfterEdit() {
  // Has to follow each change to the buffer, since the next vertical move starts from this column
  // and TextChanged brings view and commands up to date.
  goalColumn_ = buffer_.DisplayColumn(buffer_.Cursor());
  TextChanged();
}

bool Editor::InsertByte(uint8_t byte) {
  buffer_.Type(static_cast<char>(byte), overwrite_);
  AfterEdit();
  return true;
}

void Editor::InsertPasted(std::string_view bytes) {
  if (bytes.empty()) return;
  // The bytes go in as one piece and not through Type, so the overwrite mode is not applied to
  // them.
  buffer_.InsertText(bytes);
  AfterEdit();
}

void Editor::SetClipboardText(const std::string& bytes) {
  buffer_.Load(bytes);
  // ClipPaste and UpdateCommands look at the clipboard editor's selection, not at its whole text;
  // left unselected, the new contents would count as an empty clipboard.
  buffer_.Select(0, buffer_.Size());
  TextChanged();
}

// True only when the text has reached the clipboard. The clipboard's own editor cannot copy to
// itself.
bool Editor::ClipCopy() {
  Editor* clip = shared_.clipboard;
  if (!clip || clip == this || buffer_.CurrentSelection().Empty()) return false;
  clip->SetClipboardText(buffer_.SelectedText());
  UpdateCommands();
  return true;
}

void Editor::ClipCut() {
  // Without this check a cut with no clipboard would delete text that was stored nowhere.
  if (!ClipCopy()) return;
  buffer_.DeleteSelection();
  AfterEdit();
}

void Editor::ClipPaste() {
  Editor* clip = shared_.clipboard;
  // What is pasted is the selected part of the clipboard, so a smaller selection made in the
  // clipboard window pastes just that.
  if (!clip || clip == this || clip->buffer_.CurrentSelection().Empty()) return;
  buffer_.InsertText(clip->buffer_.SelectedText());
  AfterEdit();
}

void Editor::ToggleOverwrite() {
  overwrite_ = !overwrite_;
  SetState(kCursorBlock, overwrite_);
  DrawView();
}

// ---- Blocks ----

std::optional<textbuf::Range> Editor::Block() const {
  // The selection comes first; the marked block serves when there is none. That lets the user mark
  // a block, move the cursor elsewhere and then copy the block there.
  const textbuf::Range selected = buffer_.CurrentSelection().AsRange();
  if (!selected.Empty()) return selected;
  if (blockMarked_ && blockStart_ < blockEnd_ && blockEnd_ <= buffer_.Size())
    return textbuf::Range{blockStart_, blockEnd_};
  return std::nullopt;
}

void Editor::BlockCommand(int command) {
  const size_t cursor = buffer_.Cursor();
  switch (command) {
    case kStartBlock:
      blockStart_ = cursor;
      // An end set earlier still counts: with the end at 12, a start at 5 marks 5 to 12 at once,
      // while a start at 15 marks nothing until a new end is set.
      blockMarked_ = blockEnd_ > blockStart_ && blockEnd_ <= buffer_.Size();
      if (blockMarked_) buffer_.Select(blockStart_, blockEnd_);
      break;
    case kEndBlock:
      blockEnd_ = cursor;
      // The start may date from before a deletion and lie past the present end of the text.
      blockStart_ = std::min(blockStart_, buffer_.Size());
      blockMarked_ = blockStart_ < blockEnd_;
      buffer_.Select(blockStart_, blockEnd_);
      break;
    case kHideBlock:
      buffer_.SetCursor(cursor);
      blockMarked_ = false;
      break;
    default: {
      const std::optional<textbuf::Range> block = Block();
      // Moving a block into itself would tear it apart: WordStar refuses, and so does this.
      if (!block || (command == kMoveBlock && cursor > block->begin && cursor < block->end)) {
        Beep();
        return;
      }
      // The cursor plays no part in deleting, so this returns before the insertion below;
      // AfterEdit has by then refreshed everything.
      if (command == kDeleteBlock) {
        buffer_.Replace(*block, "");
        AfterEdit();
        return;
      }
      // Copying or moving puts the text at the cursor; the copy is the marked block afterwards.
      const std::string text = buffer_.Text(*block);
      size_t at = cursor;
      {
        // Makes the removal and the insertion of a move one undo step; the braces end the group
        // before the view is brought up to date.
        textbuf::EditGroup group(buffer_);
        if (command == kMoveBlock) {
          // Removing the block shifts what follows it. Moving 10 to 15 with the cursor at 20
          // inserts at 15; a cursor at or before the block's start keeps its offset.
          buffer_.Replace(*block, "");
          if (at >= block->end) at -= block->Length();
        }
        buffer_.SetCursor(at);
        buffer_.InsertText(text);
      }
      // Must come before the mark is set: TextChanged clears blockMarked_.
      AfterEdit();
      blockStart_ = at;
      blockEnd_ = at + text.size();
      blockMarked_ = true;
      buffer_.Select(blockStart_, blockEnd_);
      break;
    }
  }
  goalColumn_ = buffer_.DisplayColumn(buffer_.Cursor());
  TrackCursor();
  UpdateCommands();
  DrawView();
}

// ---- Commands ----

void Editor::UpdateCommands() {
  // Only the editor with the focus may set these commands, or a change in another one, such as the
  // clipboard filled by ClipCopy, would set them by its own selection.
  if (!GetState(kFocused)) return;
  const bool selection = !buffer_.CurrentSelection().Empty();
  const Editor* clip = shared_.clipboard;
  const bool canClip = clip && clip != this;
  auto set = [&](int command, bool on) {
    if (on) EnableCommands({command});
    else DisableCommands({command});
  };
  set(kCut, selection && canClip);
  set(kCopy, selection && canClip);
  set(kClear, selection);
  set(kPaste, canClip && !clip->buffer_.CurrentSelection().Empty());
  set(kUndo, buffer_.CanUndo());
  // Available whenever an editor has the focus; searching again does nothing until a first search
  // has been made.
  EnableCommands({kFind, kReplace, kSearchAgain});
}

void Editor::DisableOwnCommands() {
  DisableCommands({kCut, kCopy, kPaste, kUndo, kClear, kFind, kReplace, kSearchAgain});
}

// The edit commands follow the focus: they are set from this editor's state when it arrives and
// switched off when it leaves.
void Editor::SetState(uint16_t flag, bool on) {
  View::SetState(flag, on);
  if (flag & kFocused) {
    if (on) UpdateCommands();
    else DisableOwnCommands();
    DrawView();
  }
}

// Relies on the move commands being numbered without a gap from kCharLeft to kTextEnd. A command
// numbered in between would be taken for a move and extend the selection with Shift.
bool IsMoveCommand(int command) { return command >= kCharLeft && command <= kTextEnd; }

namespace {

struct KeyBinding {
  terminal::KeyEvent key;
  int command;
};

using terminal::KeyEvent;

KeyEvent Ctrl(char letter) { return KeyEvent::Char(static_cast<uint8_t>(letter), kCtrl); }

// The keys of the classic text-mode editors: the PC's cursor block, and WordStar's control
// letters for those who learnt on it. A move with Shift added extends the selection.
const KeyBinding kKeys[] = {
    {KeyEvent::Of(Key::Left), kCharLeft},
    {KeyEvent::Of(Key::Right), kCharRight},
    {KeyEvent::Of(Key::Left, kCtrl), kWordLeft},
    {KeyEvent::Of(Key::Right, kCtrl), kWordRight},
    {KeyEvent::Of(Key::Up), kLineUp},
    {KeyEvent::Of(Key::Down), kLineDown},
    {KeyEvent::Of(Key::Home), kLineStart},
    {KeyEvent::Of(Key::End), kLineEnd},
    {KeyEvent::Of(Key::PgUp), kPageUp},
    {KeyEvent::Of(Key::PgDn), kPageDown},
    {KeyEvent::Of(Key::Home, kCtrl), kTextStart},
    {KeyEvent::Of(Key::End, kCtrl), kTextEnd},
    {KeyEvent::Of(Key::PgUp, kCtrl), kTextStart},
    {KeyEvent::Of(Key::PgDn, kCtrl), kTextEnd},
    {KeyEvent::Of(Key::Ins), kInsMode},
    {KeyEvent::Of(Key::Ins, kShift), kPaste},
    {KeyEvent::Of(Key::Ins, kCtrl), kCopy},
    {KeyEvent::Of(Key::Del), kDelChar},
    {KeyEvent::Of(Key::Del, kShift), kCut},
    {KeyEvent::Of(Key::Del, kCtrl), kClear},
    {KeyEvent::Of(Key::Backspace), kBackSpace},
    {KeyEvent::Of(Key::Backspace, kCtrl), kDelWordLeft},
    // Undo and Redo as the classic DOS IDEs have them, beside WordStar's Ctrl+U. Most terminals
    // send the same bytes for Alt+Backspace with Shift and without; for them Redo is also on
    // Ctrl+^ (Ctrl+6), as WordStar-like editors of Unix have it, which every terminal sends.
    {KeyEvent::Of(Key::Backspace, kAlt), kUndo},
    {KeyEvent::Of(Key::Backspace, kAlt | kShift), kRedo},
    {KeyEvent::Char(0x1E), kRedo},
    {KeyEvent::Of(Key::Enter), kNewLine},
    {KeyEvent::Of(Key::Tab), kTabChar},
    {Ctrl('s'), kCharLeft},
    {Ctrl('d'), kCharRight},
    {Ctrl('e'), kLineUp},
    {Ctrl('x'), kLineDown},
    {Ctrl('a'), kWordLeft},
    {Ctrl('f'), kWordRight},
    {Ctrl('r'), kPageUp},
    {Ctrl('c'), kPageDown},
    {Ctrl('g'), kDelChar},
    {Ctrl('t'), kDelWordRight},
    {Ctrl('v'), kInsMode},
    {Ctrl('y'), kDelLine},
    {Ctrl('u'), kUndo},
    {Ctrl('l'), kSearchAgain},
    {Ctrl('k'), kBlockPrefix},
    {Ctrl('q'), kQuickPrefix},
};

struct LetterBinding {
  char letter;
  int command;
};

// The second keys after Ctrl+K.
const LetterBinding kBlockKeys[] = {
    {'b', kStartBlock}, {'k', kEndBlock},  {'h', kHideBlock},
    {'c', kCopyBlock},  {'v', kMoveBlock}, {'y', kDeleteBlock},
};

// The second keys after Ctrl+Q.
const LetterBinding kQuickKeys[] = {
    {'y', kDelLineEnd}, {'f', kFind},      {'a', kReplace},   {'r', kTextStart},
    {'c', kTextEnd},    {'s', kLineStart}, {'d', kLineEnd},
};

// The modifiers must match too. 0 means "not bound", so no command may have that number.
int LookUp(const KeyEvent& key) {
  for (const KeyBinding& b : kKeys)
    if (b.key == key) return b.command;
  return 0;
}

}  // namespace

// Turns a key into a command without touching any editor. `prefix` is the pending Ctrl+K or Ctrl+Q
// command, or 0; `extend` comes back true only for a move with Shift added.
int EditorKeyCommandOf(const KeyEvent& key, int prefix, bool& extend) {
  extend = false;
  if (prefix == kBlockPrefix || prefix == kQuickPrefix) {
    // WordStar users hold Ctrl for the second key or not, and Shift or not.
    if (key.key != Key::Char || (key.modifiers & ~(kShift | kCtrl)) != 0) return 0;
    // The tables hold small letters: 'K' (75) becomes 'k' (107).
    const char letter = static_cast<char>(key.ch >= 'A' && key.ch <= 'Z' ? key.ch + 32 : key.ch);
    const auto find = [letter](const auto& table) {
      for (const LetterBinding& b : table)
        if (b.letter == letter) return b.command;
      return 0;
    };
    return prefix == kBlockPrefix ? find(kBlockKeys) : find(kQuickKeys);
  }
  // The exact key comes first, so that Shift+Del is Cut and Shift+Ins is Paste; only an unbound
  // key is tried again without its Shift.
  if (const int command = LookUp(key)) return command;
  if (!(key.modifiers & kShift)) return 0;
  KeyEvent unshifted = key;
  unshifted.modifiers &= static_cast<uint8_t>(~kShift);
  const int command = LookUp(unshifted);
  // Shift may be added to moves alone. Shift+Enter, for one, is not bound and gives 0 rather than
  // a new line.
  if (!IsMoveCommand(command)) return 0;
  extend = true;
  return command;
}

bool Editor::Move(int command, bool extend) {
  const size_t cursor = buffer_.Cursor();
  // One line less than the view, so that a line stays in sight, but at least 1 in a very low view.
  const long page = std::max(1, Size().y - 1);
  switch (command) {
    case kCharLeft: MoveTo(buffer_.PreviousPosition(cursor), extend); break;
    case kCharRight: MoveTo(buffer_.NextPosition(cursor), extend); break;
    case kWordLeft: MoveTo(buffer_.PreviousWordStart(cursor), extend); break;
    case kWordRight: MoveTo(buffer_.NextWordStart(cursor), extend); break;
    case kLineStart: MoveTo(buffer_.LineStartOf(cursor), extend); break;
    case kLineEnd: MoveTo(buffer_.LineEndOf(cursor), extend); break;
    case kLineUp: MoveLines(-1, extend); break;
    case kLineDown: MoveLines(1, extend); break;
    case kTextStart: MoveTo(0, extend); break;
    case kTextEnd: MoveTo(buffer_.Size(), extend); break;
    case kPageUp:
      // The view scrolls first and the cursor follows by as many lines, which keeps it in its row.
      // With the cursor move alone, TrackCursor would scroll only as far as needed to show it.
      ScrollTo(delta_.x, delta_.y - static_cast<int>(page));
      MoveLines(-page, extend);
      break;
    case kPageDown: {
      const int lines = static_cast<int>(buffer_.LineCount());
      // Stops with the last line in the bottom row: with 100 lines, 20 rows and the top at 75, the
      // top goes to 80 and not to 94, while the cursor still moves a full page.
      ScrollTo(delta_.x, std::min(delta_.y + static_cast<int>(page), std::max(0, lines - Size().y)));
      MoveLines(page, extend);
      break;
    }
    default: return false;
  }
  return true;
}

// False means that the command is not an editor's, and the event stays for others. A known command
// with nothing to do, such as a paste from an empty clipboard, is still true.
bool Editor::ExecuteCommand(int command, bool extend) {
  if (Move(command, extend)) return true;
  const size_t cursor = buffer_.Cursor();
  const bool selection = !buffer_.CurrentSelection().Empty();
  switch (command) {
    case kCut: ClipCut(); break;
    case kCopy: ClipCopy(); break;
    case kPaste: ClipPaste(); break;
    case kClear:
      buffer_.DeleteSelection();
      AfterEdit();
      break;
    case kUndo:
      buffer_.Undo();
      AfterEdit();
      break;
    case kRedo:
      buffer_.Redo();
      AfterEdit();
      break;
    case kFind: Search(false); break;
    case kReplace: Search(true); break;
    case kSearchAgain:
      if (shared_.last != EditorShared::LastSearch::kNone) DoSearchReplace();
      break;
    case kNewLine:
      buffer_.InsertNewLine(autoIndent_);
      AfterEdit();
      break;
    case kTabChar: InsertByte('\t'); break;
    case kBackSpace:
    case kDelChar:
    case kDelLine:
    case kDelLineEnd:
      if (command == kBackSpace) buffer_.DeleteLeft();
      else if (command == kDelChar) buffer_.DeleteRight();
      else if (command == kDelLine) buffer_.DeleteLine();
      else buffer_.DeleteToLineEnd();
      AfterEdit();
      break;
    case kDelWordLeft:
    case kDelWordRight:
      // A selection goes as a whole, as with Backspace and Del.
      if (selection) buffer_.DeleteSelection();
      else if (command == kDelWordLeft) buffer_.Replace({buffer_.PreviousWordStart(cursor), cursor}, "");
      else buffer_.Replace({cursor, buffer_.NextWordStart(cursor)}, "");
      AfterEdit();
      break;
    case kInsMode: ToggleOverwrite(); break;
    case kStartBlock:
    case kEndBlock:
    case kHideBlock:
    case kCopyBlock:
    case kMoveBlock:
    case kDeleteBlock: BlockCommand(command); break;
    case kBlockPrefix:
    // Nothing happens yet; HandleKey reads the next key together with this prefix.
    case kQuickPrefix: prefix_ = command; break;
    default: return false;
  }
  return true;
}

// ---- Events ----

void Editor::HandleEvent(Event& event) {
  View::HandleEvent(event);
  switch (event.type) {
    case EventType::Key:
      HandleKey(event);
      break;
    case EventType::Mouse:
      HandleMouse(event);
      break;
    case EventType::Paste:
      if (!GetState(kFocused)) return;
      // A paste ends a pending Ctrl+K or Ctrl+Q, so the next typed key is not read as its second
      // key.
      prefix_ = 0;
      InsertPasted(event.text);
      event.Clear();
      break;
    case EventType::Command:
      // Commands the editor does not know keep their event, so the application can act on them, as
      // it does for Open or New.
      if (GetState(kFocused) && ExecuteCommand(event.command)) event.Clear();
      break;
    case EventType::Broadcast:
      // The last test matters when a bar is missing: a null info would otherwise equal the null
      // pointer.
      if (event.IsBroadcast(kScrollBarChanged) && !settingScrollBars_ &&
          (event.info == hScroll_ || event.info == vScroll_) && event.info) {
        // Scrolling by a bar moves only the view. The cursor keeps its place in the text, possibly
        // outside the view, until the next move brings it back.
        delta_ = {hScroll_ ? hScroll_->Value() : delta_.x, vScroll_ ? vScroll_->Value() : delta_.y};
        const Point c = CursorLocation();
        SetCursor(c.x - delta_.x, c.y - delta_.y);
        DrawView();
      }
      break;
    case EventType::Nothing:
      break;
  }
}

void Editor::HandleMouse(Event& event) {
  const Point at = MakeLocal(event.Where());
  switch (event.mouse.action) {
    case MouseAction::WheelUp:
    case MouseAction::WheelDown: {
      const int step = event.mouse.action == MouseAction::WheelUp ? -kWheelLines : kWheelLines;
      const int lines = static_cast<int>(buffer_.LineCount());
      // The wheel stops at a full last page and, like the scroll bars, leaves the cursor at its
      // place in the text.
      ScrollTo(delta_.x, std::clamp(delta_.y + step, 0, std::max(0, lines - Size().y)));
      const Point c = CursorLocation();
      SetCursor(c.x - delta_.x, c.y - delta_.y);
      break;
    }
    case MouseAction::Press:
      // Other buttons return with the event uncleared, so it remains for other views.
      if (event.mouse.button != 1) return;
      Select();
      MoveTo(PositionAt(at), (event.mouse.modifiers & kShift) != 0);
      mouseSelecting_ = true;
      // With the mouse captured, drags beyond the view's edges still arrive here, which the
      // scrolling below depends on.
      CaptureMouse();
      break;
    case MouseAction::Drag:
      if (!mouseSelecting_) return;
      // Dragging past an edge scrolls the text towards the pointer.
      if (at.y < 0) ScrollTo(delta_.x, delta_.y - 1);
      else if (at.y >= Size().y) ScrollTo(delta_.x, delta_.y + 1);
      if (at.x < 0) ScrollTo(delta_.x - 1, delta_.y);
      else if (at.x >= Size().x) ScrollTo(delta_.x + 1, delta_.y);
      // The pointer is brought back to the nearest cell of the view. As the text has just scrolled
      // under it, each drag event past the lower edge takes one more line into the selection.
      MoveTo(PositionAt({std::clamp(at.x, 0, Size().x - 1), std::clamp(at.y, 0, Size().y - 1)}),
             true);
      break;
    case MouseAction::Release:
      mouseSelecting_ = false;
      break;
    case MouseAction::DoubleClick: {
      const textbuf::Range word = buffer_.WordAt(PositionAt(at));
      buffer_.Select(word.begin, word.end);
      goalColumn_ = buffer_.DisplayColumn(buffer_.Cursor());
      TrackCursor();
      UpdateCommands();
      DrawView();
      break;
    }
  }
  event.Clear();
}

void Editor::HandleKey(Event& event) {
  if (!GetState(kFocused)) return;
  const terminal::KeyEvent k = event.key;
  const int prefix = prefix_;
  // Cleared before the command runs, because Ctrl+K and Ctrl+Q set it anew in ExecuteCommand;
  // clearing it afterwards would lose them.
  prefix_ = 0;
  bool extend = false;
  const int command = EditorKeyCommandOf(k, prefix, extend);
  if (command) {
    ExecuteCommand(command, extend);
  } else if (prefix) {
    Beep();  // Ctrl+K or Ctrl+Q and a key that means nothing after it
  } else if (k.key == Key::None) {
    Beep();  // a typed character the code page lacks: it cannot be stored
  } else if (k.key == Key::Char && (k.modifiers & ~kShift) == 0) {
    // Control bytes other than Ctrl+letter cannot be typed into the text.
    if (k.ch < 0x20) Beep();
    else InsertByte(k.ch);
  } else {
    // Keys without a meaning here, such as F10, are left uncleared for the menu and status line.
    return;
  }
  event.Clear();
}

// ---- Searching ----

namespace {
textbuf::SearchOptions OptionsOf(const FindSettings& search) {
  textbuf::SearchOptions options;
  options.caseSensitive = search.caseSensitive;
  options.wholeWords = search.wholeWords;
  return options;
}
}  // namespace

// Selects the next match at or after `from` and scrolls to it. When there is none, selection and
// cursor stay as they were.
bool Editor::FindNext(const FindSettings& search, size_t from) {
  const std::optional<textbuf::Range> found =
      textbuf::Find(buffer_, search.find, from, OptionsOf(search));
  if (!found) return false;
  buffer_.Select(found->begin, found->end);
  goalColumn_ = buffer_.DisplayColumn(buffer_.Cursor());
  TrackCursor();
  UpdateCommands();
  DrawView();
  return true;
}

void Editor::DoSearchReplace() {
  FindSettings& search = shared_.search;
  if (search.find.empty()) return;
  const bool replacing = shared_.last == EditorShared::LastSearch::kReplace;
  if (!replacing) {
    if (!FindNext(search, buffer_.Cursor())) {
      EditorDialogData none;
      Ask(EditorDialog::kSearchFailed, none);
    }
    return;
  }
  // Without a prompt the whole text is done in one call from offset 0, wherever the cursor is.
  if (search.replaceAll && !search.promptOnReplace) {
    if (textbuf::ReplaceAll(buffer_, search.find, search.replace, OptionsOf(search), 0) == 0) {
      EditorDialogData none;
      Ask(EditorDialog::kSearchFailed, none);
    }
    AfterEdit();
    return;
  }
  // Replace all with a prompt starts at the top and asks at each place; the replacements made
  // are one undo step. Without Replace all only the next place is replaced.
  // The first place may be the one selected by the last search.
  textbuf::EditGroup group(buffer_);
  size_t from = search.replaceAll ? 0 : buffer_.CurrentSelection().AsRange().begin;
  // Remembers whether there was a match at all: running out of matches after the first is the
  // normal end and brings no message.
  bool any = false;
  for (;;) {
    if (!FindNext(search, from)) {
      if (!any) {
        EditorDialogData none;
        Ask(EditorDialog::kSearchFailed, none);
      }
      break;
    }
    any = true;
    int answer = kYes;
    if (search.promptOnReplace) {
      // The match has to be on the screen before the question about it appears.
      if (Application* app = App()) app->Redraw();
      EditorDialogData prompt;
      prompt.avoid = SelectionOnScreen();
      answer = Ask(EditorDialog::kReplacePrompt, prompt);
    }
    // Ends the loop but keeps the replacements already made.
    if (answer == kCancel) break;
    if (answer == kYes) {
      buffer_.Replace(buffer_.CurrentSelection().AsRange(), search.replace);
      AfterEdit();
    } else {
      // A match the user declines is stepped over; otherwise the next round would find it again.
      buffer_.SetCursor(buffer_.CurrentSelection().AsRange().end);
    }
    // The loop needs the cursor behind the new text after a replacement. When "a" is replaced by
    // "aa", searching on from before it would match the same place without end.
    from = buffer_.Cursor();
    if (!search.replaceAll) break;
  }
}

void Editor::Search(bool replace) {
  // The dialog works on a copy, so cancelling leaves the shared settings, and with them the next
  // "Search again", unchanged.
  FindSettings settings = shared_.search;
  const std::string selected = buffer_.SelectedText();
  // A selection within one line is proposed as the search text; one that spans lines is not, as
  // the dialog has only a single input line for it.
  if (!selected.empty() && selected.find('\n') == std::string::npos) settings.find = selected;
  EditorDialogData data;
  data.search = &settings;
  if (Ask(replace ? EditorDialog::kReplace : EditorDialog::kFind, data) == kCancel) return;
  shared_.search = settings;
  // DoSearchReplace reads this to choose between finding and replacing, so it is set before the
  // call; "Search again" later repeats the same kind.
  shared_.last = replace ? EditorShared::LastSearch::kReplace : EditorShared::LastSearch::kFind;
  DoSearchReplace();
}

}  // namespace calcport::editor
