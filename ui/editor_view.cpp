// The editor view: keys, mouse, drawing, scrolling, the clipboard and searching.
#include "ui/editor_view.h"

#include <algorithm>

#include "textbuf/search.h"
#include "ui/application.h"
#include "ui/commands.h"
#include "ui/scroll_bar.h"
#include "ui/window.h"

namespace calcport::ui {

using terminal::Key;
using terminal::kCtrl;
using terminal::kShift;
using terminal::MouseAction;

namespace {
// Long lines scroll sideways as far as this at least; further when the cursor goes further.
constexpr int kMinimumLineWidth = 256;
// Shows a text buffer and turns keys, mouse, pasted text and commands into moves and edits of it.
// After a change, TrackCursor scrolls just enough to show the cursor, UpdateCommands matches the
// enabled commands to the new state, and DrawView repaints. delta_ is the display column and line
// at the top left corner, and scroll bars and screen cursor follow from it. Clipboard and search
// settings come through shared_; the clipboard is itself an editor, and its selection is what gets
// pasted.
constexpr int kWheelLines = 3;
}  // namespace

// Either scroll bar may be null. The bars are set up here so that they fit the text before the
// first event.
Editor::Editor(Rect bounds, ScrollBar* horizontal, ScrollBar* vertical, EditorShared& shared)
    : View(bounds), hScroll_(horizontal), vScroll_(vertical), shared_(shared) {
  options_ |= kSelectable;
  SetGrowMode(kGrowHiX | kGrowHiY);
  ShowCursor();
  UpdateScrollBars();
}

// Counted in display cells, not bytes, since a tab takes up several.
Point Editor::CursorLocation() const {
  const size_t pos = buffer_.Cursor();
  return {static_cast<int>(buffer_.DisplayColumn(pos)), static_cast<int>(buffer_.LineOf(pos))};
}

// Without a dialog function or an application the answer is kCancel, so callers give up just as if
// the user had.
int Editor::Ask(EditorDialog kind, EditorDialogData& data) const {
  Application* app = App() ? App() : shared_.app;
  if (!shared_.dialog || !app) return kCancel;
  return shared_.dialog(*app, kind, data);
}

void Editor::TextChanged() {
  TrackCursor();
  UpdateCommands();
  DrawView();
}

// ---- Drawing ----

void Editor::Draw(Surface& s) {
  // The colours come from the window around the editor; outside a window a fixed pair is used.
  const Window* w = Window::Around(*this);
  const uint8_t normal = w ? w->Colours().text : 0x1E;
  const uint8_t selected = w ? w->Colours().selectedText : 0x71;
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
    // This can be left of delta_.x when a tab crosses the edge. The check before Put then skips
    // the hidden cells.
    int column = static_cast<int>(buffer_.DisplayColumn(shownFirst));
    const int last = delta_.x + width;
    for (size_t pos = std::max(shownFirst, start); pos < end && column < last; ++pos) {
      const uint8_t byte = static_cast<uint8_t>(buffer_.At(pos));
      const uint8_t attr = (pos >= sel.begin && pos < sel.end) ? selected : normal;
      // A tab reaches to the next tab stop: if the width were 8, a tab at column 3 would take 5
      // cells.
      const int cells = byte == '\t' ? static_cast<int>(textbuf::kTabWidth) -
                                           column % static_cast<int>(textbuf::kTabWidth)
                                     : 1;
      for (int i = 0; i < cells; ++i, ++column)
        if (column >= delta_.x && column < last)
          s.Put(column - delta_.x, y, byte == '\t' ? ' ' : byte, attr);
    }
    // A selected line end shows as one selected blank after the line.
    const bool endSelected = end < buffer_.Size() && end >= sel.begin && end < sel.end;
    // When the text ends left of the visible part, column - delta_.x is negative. The fill then
    // starts at 0 and no cell counts as the line end.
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
  // The last line may go up to the top row; callers that want a full screen limit the line
  // themselves. Columns have no upper limit.
  line = std::clamp(line, 0, std::max(0, lines - 1));
  // Neither here nor below is the screen cursor moved. Callers do that afterwards, by a move or
  // with SetCursor.
  if (column == delta_.x && line == delta_.y) return;
  delta_ = {column, line};
  UpdateScrollBars();
  DrawView();
}

// Scrolls by the least that brings the cursor into view. In a view 80 wide showing columns from 0,
// a cursor at column 80 makes the left edge 80 - 80 + 1 = 1.
void Editor::TrackCursor() {
  const Point c = CursorLocation();
  const Point size = Size();
  Point d = delta_;
  if (c.x < d.x) d.x = c.x;
  else if (c.x >= d.x + size.x) d.x = c.x - size.x + 1;
  if (c.y < d.y) d.y = c.y;
  else if (c.y >= d.y + size.y) d.y = c.y - size.y + 1;
  // With a height of 0 the step above would put the top one line past the cursor, which may be
  // past the text.
  d.y = std::min(d.y, std::max(0, static_cast<int>(buffer_.LineCount()) - 1));
  if (!(d == delta_)) {
    delta_ = d;
    DrawView();
  }
  // Relative to the view, so it has to wait until delta_ is settled.
  SetCursor(c.x - delta_.x, c.y - delta_.y);
  UpdateScrollBars();
}

void Editor::UpdateScrollBars() {
  // While this is set, HandleEvent ignores changes reported by the bars. Otherwise setting the
  // vertical bar could copy the old value of the horizontal one back into delta_.
  settingScrollBars_ = true;
  const Point size = Size();
  if (vScroll_) {
    const int lines = static_cast<int>(buffer_.LineCount());
    // 100 lines in 20 rows give positions 0 to 80, the last of which shows the final 20 lines.
    vScroll_->SetParams(delta_.y, 0, std::max(0, lines - size.y), std::max(1, size.y - 1), 1);
  }
  if (hScroll_) {
    const int widest = std::max(kMinimumLineWidth, CursorLocation().x + 1);
    hScroll_->SetParams(delta_.x, 0, std::max(0, widest - size.x), std::max(1, size.x / 2), 1);
  }
  settingScrollBars_ = false;
}

void Editor::ChangeBounds(const Rect& bounds) {
  View::ChangeBounds(bounds);
  // A smaller view could leave the cursor outside.
  TrackCursor();
}

// ---- Moves ----

void Editor::MoveTo(size_t pos, bool extend, bool keepGoal) {
  buffer_.SetCursor(pos, extend);
  // Read back from the buffer after the move. MoveLines passes keepGoal so that the wanted column
  // outlives a short line.
  if (!keepGoal) goalColumn_ = buffer_.DisplayColumn(buffer_.Cursor());
  TrackCursor();
  UpdateCommands();
  DrawView();
}

// Aims for goalColumn_ instead of the present column: from column 40 through a line of 10
// characters, the cursor is back at 40 on the next long line. Moves past either end stop at the
// first or last line.
void Editor::MoveLines(long lines, bool extend) {
  const long line = static_cast<long>(buffer_.LineOf(buffer_.Cursor())) + lines;
  const long last = static_cast<long>(buffer_.LineCount()) - 1;
  const size_t target = static_cast<size_t>(std::clamp(line, 0L, last));
  MoveTo(buffer_.FromDisplayColumn(target, goalColumn_), extend, true);
}

// Takes points outside the view or the text too: lines are held between the first and the last,
// and columns at 0 or more.
size_t Editor::PositionAt(Point local) const {
  const long line = std::max(0L, static_cast<long>(delta_.y) + local.y);
  const long last = static_cast<long>(buffer_.LineCount()) - 1;
  const int column = std::max(0, delta_.x + local.x);
  return buffer_.FromDisplayColumn(static_cast<size_t>(std::min(line, last)),
                                   static_cast<size_t>(column));
}

// ---- Editing ----

void Editor::AfterEdit() {
  // An edit sets a new column for later moves up and down.
  goalColumn_ = buffer_.DisplayColumn(buffer_.Cursor());
  TextChanged();
}

bool Editor::InsertByte(uint8_t byte) {
  buffer_.Type(static_cast<char>(byte), overwrite_);
  AfterEdit();
  return true;
}

void Editor::InsertPasted(std::string_view bytes) {
  // Leaves the text and selection untouched when there is nothing to insert.
  if (bytes.empty()) return;
  buffer_.InsertText(bytes);
  AfterEdit();
}

void Editor::SetClipboardText(const std::string& bytes) {
  buffer_.Load(bytes);
  // Everything is selected because ClipPaste takes the selection of the clipboard, not its whole
  // text.
  buffer_.Select(0, buffer_.Size());
  TextChanged();
}

bool Editor::ClipCopy() {
  Editor* clip = shared_.clipboard;
  // The clipboard editor cannot copy to itself. ClipCut relies on this false to keep from deleting
  // text that was not copied.
  if (!clip || clip == this || buffer_.CurrentSelection().Empty()) return false;
  clip->SetClipboardText(buffer_.SelectedText());
  // The clipboard now has a selection, so Paste may have to come on.
  UpdateCommands();
  return true;
}

void Editor::ClipCut() {
  if (!ClipCopy()) return;
  buffer_.DeleteSelection();
  AfterEdit();
}

void Editor::ClipPaste() {
  Editor* clip = shared_.clipboard;
  // When part of the clipboard's text is selected, that part alone is pasted; with no selection
  // there is nothing to paste.
  if (!clip || clip == this || clip->buffer_.CurrentSelection().Empty()) return;
  buffer_.InsertText(clip->buffer_.SelectedText());
  AfterEdit();
}

// ---- Commands ----

void Editor::UpdateCommands() {
  // An editor without the focus must not set these commands for the one that has it. This matters
  // for the clipboard, whose text changes while another editor is in use.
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
  EnableCommands({kFind, kReplace, kSearchAgain});
}

void Editor::DisableOwnCommands() {
  DisableCommands({kCut, kCopy, kPaste, kUndo, kClear, kFind, kReplace, kSearchAgain});
}

void Editor::SetState(uint16_t flag, bool on) {
  // Comes first, since UpdateCommands reads the focus flag it sets.
  View::SetState(flag, on);
  if (flag & kFocused) {
    if (on) UpdateCommands();
    else DisableOwnCommands();
    DrawView();
  }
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
      // A paste ends a two-key command that was begun, so the next key is taken as usual.
      prefix_ = 0;
      InsertPasted(event.text);
      event.Clear();
      break;
    case EventType::Command:
      if (!GetState(kFocused)) return;
      switch (event.command) {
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
        case kFind: Find(); break;
        case kReplace: Replace(); break;
        case kSearchAgain: SearchAgain(); break;
        // Leaves the event uncleared, so that other views can still handle the command.
        default: return;
      }
      event.Clear();
      break;
    case EventType::Broadcast:
      // The last condition matters when a bar is missing: a broadcast with null info would
      // otherwise match the null pointer.
      if (event.IsBroadcast(kScrollBarChanged) && !settingScrollBars_ &&
          (event.info == hScroll_ || event.info == vScroll_) && event.info) {
        // The text scrolls while the cursor keeps its place in the buffer, perhaps out of view.
        // The next move or edit brings it back through TrackCursor.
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
      // Stops when the last line reaches the bottom row, unlike ScrollTo, which would let it go up
      // to the top.
      ScrollTo(delta_.x, std::clamp(delta_.y + step, 0, std::max(0, lines - Size().y)));
      const Point c = CursorLocation();
      SetCursor(c.x - delta_.x, c.y - delta_.y);
      break;
    }
    case MouseAction::Press:
      if (event.mouse.button != 1) return;
      // Comes before the move, because UpdateCommands does nothing without the focus.
      Select();
      // With Shift the existing selection is extended to the pointer.
      MoveTo(PositionAt(at), (event.mouse.modifiers & kShift) != 0);
      mouseSelecting_ = true;
      // Dragging has to be followed beyond the edges of the view, where it scrolls.
      CaptureMouse();
      break;
    case MouseAction::Drag:
      // Ignores drags that did not begin with a press in this editor.
      if (!mouseSelecting_) return;
      // Dragging past an edge scrolls the text towards the pointer.
      if (at.y < 0) ScrollTo(delta_.x, delta_.y - 1);
      else if (at.y >= Size().y) ScrollTo(delta_.x, delta_.y + 1);
      if (at.x < 0) ScrollTo(delta_.x - 1, delta_.y);
      else if (at.x >= Size().x) ScrollTo(delta_.x + 1, delta_.y);
      // After any scrolling the pointer is brought back inside the view, so the selection grows to
      // the row or column just uncovered and TrackCursor does not scroll further.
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
  const bool shift = (k.modifiers & kShift) != 0;
  const bool ctrl = (k.modifiers & kCtrl) != 0;
  // No modifier, or Shift alone, which extends the selection.
  const bool plain = (k.modifiers & ~kShift) == 0;
  const size_t cursor = buffer_.Cursor();
  // One line less than the view, so that a line of the old page stays in sight; at least 1 for
  // very small views.
  const long page = std::max(1, Size().y - 1);

  if (prefix_) {
    const char first = prefix_;
    // Cleared before the key is looked at, so any second key ends the sequence, even an unknown
    // one.
    prefix_ = 0;
    // Setting bit 0x20 turns a capital into its small letter: 'B', 0x42, becomes 'b', 0x62. The
    // modifiers are not looked at, so the second letter works with or without Ctrl.
    const uint8_t ch = k.key == Key::Char ? static_cast<uint8_t>(k.ch | 0x20) : 0;
    if (first == 'k' && ch == 'b') {
      blockStart_ = cursor;
      // Marking the start selects at once when an end further on is already marked.
      if (blockEnd_ > blockStart_) buffer_.Select(blockStart_, blockEnd_);
    } else if (first == 'k' && ch == 'k') {
      blockEnd_ = cursor;
      // The text may have become shorter since the start was marked, so the start is held to its
      // size.
      buffer_.Select(std::min(blockStart_, buffer_.Size()), blockEnd_);
    } else if (first == 'k' && ch == 'h') {
      buffer_.SetCursor(cursor);
    } else if (first == 'q' && ch == 'y') {
      buffer_.DeleteToLineEnd();
    } else if (first == 'q' && ch == 'f') {
      Find();
    } else if (first == 'q' && ch == 'a') {
      Replace();
    } else {
      Beep();
    }
    event.Clear();
    // Refreshes for all branches alike, since they may have changed the text, the selection or
    // both.
    AfterEdit();
    return;
  }

  switch (k.key) {
    case Key::Left:
      if (ctrl) MoveTo(buffer_.PreviousWordStart(cursor), shift);
      else if (!plain) return;
      else MoveTo(buffer_.PreviousPosition(cursor), shift);
      break;
    case Key::Right:
      if (ctrl) MoveTo(buffer_.NextWordStart(cursor), shift);
      else if (!plain) return;
      else MoveTo(buffer_.NextPosition(cursor), shift);
      break;
    case Key::Up:
      if (!plain) return;
      MoveLines(-1, shift);
      break;
    case Key::Down:
      if (!plain) return;
      MoveLines(1, shift);
      break;
    case Key::Home:
      MoveTo(ctrl ? 0 : buffer_.LineStartOf(cursor), shift);
      break;
    case Key::End:
      MoveTo(ctrl ? buffer_.Size() : buffer_.LineEndOf(cursor), shift);
      break;
    case Key::PgUp:
      if (ctrl) {
        MoveTo(0, shift);
      } else {
        ScrollTo(delta_.x, delta_.y - static_cast<int>(page));
        MoveLines(-page, shift);
      }
      break;
    case Key::PgDn:
      if (ctrl) {
        MoveTo(buffer_.Size(), shift);
      } else {
        const int lines = static_cast<int>(buffer_.LineCount());
        // Stops at the last full screen; the cursor itself can still go on to the last line.
        ScrollTo(delta_.x, std::min(delta_.y + static_cast<int>(page), std::max(0, lines - Size().y)));
        MoveLines(page, shift);
      }
      break;
    case Key::Ins:
      if (k.modifiers == kShift) {
        ClipPaste();
      } else if (k.modifiers == kCtrl) {
        ClipCopy();
      } else if (k.modifiers == 0) {
        overwrite_ = !overwrite_;
        // The cursor's shape shows which mode is on.
        SetState(kCursorBlock, overwrite_);
        DrawView();
      } else {
        return;
      }
      break;
    case Key::Del:
      if (k.modifiers == kShift) {
        ClipCut();
      } else if (k.modifiers == kCtrl) {
        buffer_.DeleteSelection();
        AfterEdit();
      } else if (k.modifiers == 0) {
        buffer_.DeleteRight();
        AfterEdit();
      } else {
        return;
      }
      break;
    case Key::Backspace:
      if (k.modifiers != 0) return;
      buffer_.DeleteLeft();
      AfterEdit();
      break;
    case Key::Enter:
      if (k.modifiers != 0) return;
      buffer_.InsertNewLine(autoIndent_);
      AfterEdit();
      break;
    case Key::Tab:
      if (k.modifiers != 0) return;
      InsertByte('\t');
      break;
    case Key::None:
      // A typed character the code page lacks: it cannot be stored.
      Beep();
      break;
    case Key::Char:
      // The Ctrl+letter commands: moves, deletion, undo and search, with K and Q starting a
      // two-key command.
      if (k.modifiers == kCtrl) {
        switch (k.ch) {
          case 's': MoveTo(buffer_.PreviousPosition(cursor), false); break;
          case 'd': MoveTo(buffer_.NextPosition(cursor), false); break;
          case 'e': MoveLines(-1, false); break;
          case 'x': MoveLines(1, false); break;
          case 'a': MoveTo(buffer_.PreviousWordStart(cursor), false); break;
          case 'f': MoveTo(buffer_.NextWordStart(cursor), false); break;
          case 'r':
            ScrollTo(delta_.x, delta_.y - static_cast<int>(page));
            MoveLines(-page, false);
            break;
          case 'c':
            ScrollTo(delta_.x, delta_.y + static_cast<int>(page));
            MoveLines(page, false);
            break;
          case 'y':
            buffer_.DeleteLine();
            AfterEdit();
            break;
          case 'u':
            buffer_.Undo();
            AfterEdit();
            break;
          case 'l': SearchAgain(); break;
          // The next key goes to the prefix branch at the top of this method.
          case 'k': prefix_ = 'k'; break;
          case 'q': prefix_ = 'q'; break;
          default: return;
        }
      } else if ((k.modifiers & ~kShift) == 0) {
        // Control bytes other than Ctrl+letter cannot be typed into the text.
        if (k.ch < 0x20) {
          Beep();
        } else {
          InsertByte(k.ch);
        }
      } else {
        return;
      }
      break;
    default:
      // Keys with no meaning here stay uncleared for others to handle.
      return;
  }
  event.Clear();
}

// ---- Searching ----

bool Editor::FindNext(const FindSettings& search, size_t from) {
  textbuf::SearchOptions options;
  options.caseSensitive = search.caseSensitive;
  options.wholeWords = search.wholeWords;
  const std::optional<textbuf::Range> found = textbuf::Find(buffer_, search.find, from, options);
  if (!found) return false;
  buffer_.Select(found->begin, found->end);
  goalColumn_ = buffer_.DisplayColumn(buffer_.Cursor());
  TrackCursor();
  UpdateCommands();
  DrawView();
  return true;
}

// Runs the search last set up, for Find, Replace and SearchAgain alike; shared_.last tells whether
// to replace. An empty search text does nothing.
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
  textbuf::SearchOptions options;
  options.caseSensitive = search.caseSensitive;
  options.wholeWords = search.wholeWords;
  // With no questions to ask, the whole text is replaced in one call from the top, wherever the
  // cursor is.
  if (search.replaceAll && !search.promptOnReplace) {
    if (textbuf::ReplaceAll(buffer_, search.find, search.replace, options, 0) == 0) {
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
  // Keeps the failure message for a search that found nothing at all; running out of matches later
  // is the normal end.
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
      // Shows the match selected on the screen before the question about it appears.
      if (Application* app = App()) app->Redraw();
      EditorDialogData none;
      answer = Ask(EditorDialog::kReplacePrompt, none);
    }
    // Ends the loop but keeps the replacements already made. It is also the answer when no dialog
    // can be shown.
    if (answer == kCancel) break;
    if (answer == kYes) {
      buffer_.Replace(buffer_.CurrentSelection().AsRange(), search.replace);
      AfterEdit();
    } else {
      // Moves past the refused match, so that it is not offered again.
      buffer_.SetCursor(buffer_.CurrentSelection().AsRange().end);
    }
    // Goes on from where the replacement or refusal left the cursor, instead of starting over.
    from = buffer_.Cursor();
    if (!search.replaceAll) break;
  }
}

void Editor::Find() {
  // The dialog works on a copy, so cancelling leaves the shared settings as they were.
  FindSettings settings = shared_.search;
  const std::string selected = buffer_.SelectedText();
  // A selection within one line is offered as the text to find. One that spans lines is not, and
  // the previous text stays.
  if (!selected.empty() && selected.find('\n') == std::string::npos) settings.find = selected;
  EditorDialogData data;
  data.search = &settings;
  if (Ask(EditorDialog::kFind, data) == kCancel) return;
  shared_.search = settings;
  shared_.last = EditorShared::LastSearch::kFind;
  DoSearchReplace();
}

// Prepares its settings as Find does, but records a replacement as the last search, so SearchAgain
// will replace again.
void Editor::Replace() {
  FindSettings settings = shared_.search;
  const std::string selected = buffer_.SelectedText();
  if (!selected.empty() && selected.find('\n') == std::string::npos) settings.find = selected;
  EditorDialogData data;
  data.search = &settings;
  if (Ask(EditorDialog::kReplace, data) == kCancel) return;
  shared_.search = settings;
  shared_.last = EditorShared::LastSearch::kReplace;
  DoSearchReplace();
}

void Editor::SearchAgain() {
  // There is nothing to repeat until a Find or Replace dialog has been accepted.
  if (shared_.last == EditorShared::LastSearch::kNone) return;
  DoSearchReplace();
}

}  // namespace calcport::ui
