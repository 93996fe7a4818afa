// The text an editor window shows: bytes, lines, the cursor and selection, and undo.
#include "textbuf/text_buffer.h"

#include <algorithm>

namespace calcport::textbuf {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Room for `size` elements, growing by doubling (reserve alone would grow by exactly one).
template <typename T>
void ReserveFor(std::vector<T>& v, size_t size) {
  if (size > v.capacity()) v.reserve(std::max(size, 2 * v.capacity()));
}
}  // namespace

void TextBuffer::Load(std::string_view bytes) {
  GapBuffer data;
  data.Assign(bytes);
  Adopt(data);
}

// The new text's indexes are built before anything is replaced: a failure leaves the old text.
void TextBuffer::Adopt(GapBuffer& data) {
  const std::string_view bytes = data.Contiguous();
  ByteIndex lines('\n'), tabs('\t');
  lines.Assign(bytes);
  tabs.Assign(bytes);
  data_.Swap(data);
  lines_.Swap(lines);
  tabs_.Swap(tabs);
  selection_ = {};
  steps_.clear();
  done_ = savedAt_ = 0;
  runOpen_ = false;
  groupDepth_ = 0;
  groupStarted_ = false;
  group_ = {};
}

void TextBuffer::MarkSaved() {
  savedAt_ = done_;
  runOpen_ = false;
}

size_t TextBuffer::LineStart(size_t line) const {
  line = std::min(line, LineCount() - 1);
  return line == 0 ? 0 : lines_.At(line - 1) + 1;
}

size_t TextBuffer::LineEnd(size_t line) const {
  if (line >= lines_.Count()) return Size();
  const size_t lf = lines_.At(line);
  return lf > LineStart(line) && At(lf - 1) == '\r' ? lf - 1 : lf;
}

std::string TextBuffer::LineText(size_t line) const {
  const size_t start = LineStart(line);
  return data_.Text(start, LineEnd(line) - start);
}

LineColumn TextBuffer::ToLineColumn(size_t pos) const {
  pos = Clamp(pos);
  const size_t line = LineOf(pos);
  return {line, pos - LineStart(line)};
}

// Columns come from the tabs alone: the bytes between two tabs take a cell each, so a long line
// costs its tabs, not its bytes.
size_t TextBuffer::DisplayColumn(size_t pos) const {
  pos = Clamp(pos);
  const size_t start = LineStartOf(pos);
  size_t column = 0, from = start;
  for (size_t n = tabs_.CountBefore(start), last = tabs_.CountBefore(pos); n < last; ++n) {
    const size_t tab = tabs_.At(n);
    column = ((column + tab - from) / kTabWidth + 1) * kTabWidth;
    from = tab + 1;
  }
  return column + (pos - from);
}

size_t TextBuffer::FromLineColumn(LineColumn at) const {
  const size_t start = LineStart(at.line);
  return start + std::min(at.column, LineEnd(at.line) - start);
}

size_t TextBuffer::FromDisplayColumn(size_t line, size_t column) const {
  const size_t start = LineStart(line), end = LineEnd(line);
  size_t shown = 0, from = start;
  for (size_t n = tabs_.CountBefore(start); n < tabs_.Count(); ++n) {
    const size_t tab = tabs_.At(n);
    if (tab >= end) break;
    if (column < shown + (tab - from)) return from + (column - shown);
    shown += tab - from;
    const size_t next = (shown / kTabWidth + 1) * kTabWidth;
    if (column < next) return tab;
    shown = next;
    from = tab + 1;
  }
  return std::min(end, from + (column - shown));
}

size_t TextBuffer::NextPosition(size_t pos) const {
  if (pos >= Size()) return Size();
  if (At(pos) == '\r' && pos + 1 < Size() && At(pos + 1) == '\n') return pos + 2;
  return pos + 1;
}

size_t TextBuffer::PreviousPosition(size_t pos) const {
  pos = Clamp(pos);
  if (pos == 0) return 0;
  if (pos >= 2 && At(pos - 1) == '\n' && At(pos - 2) == '\r') return pos - 2;
  return pos - 1;
}

size_t TextBuffer::NextWordStart(size_t pos) const {
  size_t i = Clamp(pos);
  while (i < Size() && IsWordByte(At(i))) ++i;
  while (i < Size() && !IsWordByte(At(i))) ++i;
  return i;
}

size_t TextBuffer::PreviousWordStart(size_t pos) const {
  size_t i = Clamp(pos);
  while (i > 0 && !IsWordByte(At(i - 1))) --i;
  while (i > 0 && IsWordByte(At(i - 1))) --i;
  return i;
}

Range TextBuffer::WordAt(size_t pos) const {
  pos = Clamp(pos);
  size_t begin = pos;
  if (!(pos < Size() && IsWordByte(At(pos))) && !(pos > 0 && IsWordByte(At(pos - 1))))
    return {pos, pos};
  while (begin > 0 && IsWordByte(At(begin - 1))) --begin;
  size_t end = pos;
  while (end < Size() && IsWordByte(At(end))) ++end;
  return {begin, end};
}

void TextBuffer::SetCursor(size_t pos, bool extend) {
  pos = Clamp(pos);
  Select(extend ? selection_.anchor : pos, pos);
}

void TextBuffer::Select(size_t anchor, size_t cursor) {
  const Selection wanted{Clamp(anchor), Clamp(cursor)};
  if (wanted == selection_) return;
  selection_ = wanted;
  runOpen_ = false;
}

void TextBuffer::Type(char byte, bool overwrite) {
  Range range = selection_.AsRange();
  // Overwriting stops at the end of the line: there the byte is inserted.
  if (overwrite && range.Empty() && range.begin < LineEndOf(range.begin))
    range.end = range.begin + 1;
  Change(range, std::string_view(&byte, 1), StepKind::kTyping, range.begin + 1);
}

void TextBuffer::InsertText(std::string_view bytes) {
  const Range range = selection_.AsRange();
  Change(range, bytes, StepKind::kOther, range.begin + bytes.size());
}

void TextBuffer::InsertNewLine(bool autoIndent) {
  const Range range = selection_.AsRange();
  std::string bytes = "\r\n";
  if (autoIndent) {
    for (size_t i = LineStartOf(range.begin); i < range.begin && IsBlank(At(i)); ++i)
      bytes += At(i);
  }
  Change(range, bytes, StepKind::kOther, range.begin + bytes.size());
}

void TextBuffer::DeleteLeft() {
  if (!selection_.Empty()) return DeleteSelection();
  const size_t to = selection_.cursor;
  if (to == 0) return;
  const size_t from = PreviousPosition(to);
  Change({from, to}, {}, StepKind::kDeleteLeft, from);
}

void TextBuffer::DeleteRight() {
  if (!selection_.Empty()) return DeleteSelection();
  const size_t from = selection_.cursor;
  if (from == Size()) return;
  Change({from, NextPosition(from)}, {}, StepKind::kDeleteRight, from);
}

void TextBuffer::DeleteSelection() {
  const Range range = selection_.AsRange();
  if (range.Empty()) return;
  Change(range, {}, StepKind::kOther, range.begin);
}

void TextBuffer::DeleteLine() {
  const size_t line = LineOf(selection_.cursor);
  const size_t start = LineStart(line);
  const size_t end = line + 1 < LineCount() ? LineStart(line + 1) : Size();
  if (start == end) return;
  Change({start, end}, {}, StepKind::kOther, start);
}

void TextBuffer::DeleteToLineEnd() {
  const size_t from = selection_.cursor;
  const size_t end = LineEndOf(from);
  if (from >= end) return;
  Change({from, end}, {}, StepKind::kOther, from);
}

void TextBuffer::Replace(Range range, std::string_view bytes) {
  range.begin = Clamp(range.begin);
  range.end = std::clamp(range.end, range.begin, Size());
  Change(range, bytes, StepKind::kOther, range.begin + bytes.size());
}

void TextBuffer::BeginGroup() {
  if (groupDepth_++ > 0) return;
  groupStarted_ = false;
  groupBefore_ = selection_;
}

void TextBuffer::EndGroup() {
  if (groupDepth_ == 0 || --groupDepth_ > 0) return;
  runOpen_ = false;
  if (!groupStarted_) return;
  groupStarted_ = false;
  // Room for the step was reserved when the group's first edit was made.
  steps_.resize(done_);
  if (savedAt_ > done_) savedAt_ = kUnreachable;
  steps_.push_back(std::move(group_));
  group_ = {};
  ++done_;
}

// The group's edits are taken back in reverse. Each state passed on the way back is one the text
// had before, and neither the text nor its indexes ever shrink, so there is room for each.
void TextBuffer::AbandonGroup() {
  if (groupDepth_ == 0 || --groupDepth_ > 0) return;
  runOpen_ = false;
  if (!groupStarted_) return;
  groupStarted_ = false;
  for (auto edit = group_.edits.rbegin(); edit != group_.edits.rend(); ++edit)
    Apply(edit->pos, edit->inserted.size(), edit->removed);
  selection_ = groupBefore_;
  group_ = {};
}

// Inside a group the open step is still growing, so it can be neither undone nor redone.
bool TextBuffer::Undo() {
  if (done_ == 0 || groupDepth_ > 0) return false;
  const Step& step = steps_[done_ - 1];
  ReserveForReplay(step, true);
  --done_;
  for (auto edit = step.edits.rbegin(); edit != step.edits.rend(); ++edit)
    Apply(edit->pos, edit->inserted.size(), edit->removed);
  selection_ = step.before;
  runOpen_ = false;
  return true;
}

bool TextBuffer::Redo() {
  if (done_ == steps_.size() || groupDepth_ > 0) return false;
  const Step& step = steps_[done_];
  ReserveForReplay(step, false);
  ++done_;
  for (const Edit& edit : step.edits) Apply(edit.pos, edit.removed.size(), edit.inserted);
  selection_ = step.after;
  runOpen_ = false;
  return true;
}

void TextBuffer::Apply(size_t pos, size_t count, std::string_view bytes) {
  if (count > 0) {
    data_.Erase(pos, count);
    lines_.Erased(pos, count);
    tabs_.Erased(pos, count);
  }
  if (!bytes.empty()) {
    data_.Insert(pos, bytes);
    lines_.Inserted(pos, bytes);
    tabs_.Inserted(pos, bytes);
  }
}

void TextBuffer::Reserve(size_t removed, std::string_view inserted) {
  if (inserted.size() > removed) data_.Reserve(inserted.size() - removed);
  lines_.Reserve(lines_.CountIn(inserted));
  tabs_.Reserve(tabs_.CountIn(inserted));
}

// The most that the text and its indexes grow at any point of the replay.
void TextBuffer::ReserveForReplay(const Step& step, bool backward) {
  long bytes = 0, lines = 0, tabs = 0;
  long mostBytes = 0, mostLines = 0, mostTabs = 0;
  auto count = [&](const std::string& out, const std::string& in) {
    bytes += long(in.size()) - long(out.size());
    lines += long(lines_.CountIn(in)) - long(lines_.CountIn(out));
    tabs += long(tabs_.CountIn(in)) - long(tabs_.CountIn(out));
    mostBytes = std::max(mostBytes, bytes);
    mostLines = std::max(mostLines, lines);
    mostTabs = std::max(mostTabs, tabs);
  };
  if (backward) {
    for (auto edit = step.edits.rbegin(); edit != step.edits.rend(); ++edit)
      count(edit->inserted, edit->removed);
  } else {
    for (const Edit& edit : step.edits) count(edit.removed, edit.inserted);
  }
  data_.Reserve(size_t(mostBytes));
  lines_.Reserve(size_t(mostLines));
  tabs_.Reserve(size_t(mostTabs));
}

// Whatever can fail comes first: the record of the edit, room in the undo history, room in the
// text and its indexes. The edit itself then cannot fail, so a failure changes nothing.
void TextBuffer::Change(Range range, std::string_view bytes, StepKind kind, size_t cursorAfter) {
  if (range.Empty() && bytes.empty()) return;
  Edit edit{range.begin, Text(range), std::string(bytes)};
  const Selection before = selection_;
  const bool grouped = groupDepth_ > 0;
  const bool merged = !grouped && before.Empty() && PrepareMerge(edit, kind);
  Step fresh;
  if (grouped) {
    if (!groupStarted_) ReserveFor(steps_, done_ + 1);
    ReserveFor(group_.edits, group_.edits.size() + 1);
  } else if (!merged) {
    ReserveFor(steps_, done_ + 1);
    fresh = {{}, before, {}, kind};
    fresh.edits.reserve(1);
  }
  Reserve(range.Length(), bytes);

  Apply(range.begin, range.Length(), bytes);
  selection_ = {cursorAfter, cursorAfter};
  if (grouped) {
    if (!groupStarted_) {
      group_.before = groupBefore_;
      group_.kind = StepKind::kOther;
      groupStarted_ = true;
    }
    group_.edits.push_back(std::move(edit));
    group_.after = selection_;
    return;
  }
  if (merged) {
    Merge(edit, kind);
    steps_[done_ - 1].after = selection_;
  } else {
    // A new step drops what could be redone; a saved state among those is gone for good.
    steps_.resize(done_);
    if (savedAt_ > done_) savedAt_ = kUnreachable;
    fresh.edits.push_back(std::move(edit));
    fresh.after = selection_;
    steps_.push_back(std::move(fresh));
    ++done_;
  }
  runOpen_ = kind != StepKind::kOther;
}

// Typing continues an insert where it ended; Backspace takes the byte before the last one it
// took, Del the byte that came up after it. The step that holds the saved state stays as it is,
// so that undo finds that state again. The strings get their room here, before the text changes.
bool TextBuffer::PrepareMerge(const Edit& edit, StepKind kind) {
  if (!runOpen_ || done_ == 0 || done_ != steps_.size() || savedAt_ == done_) return false;
  Step& last = steps_[done_ - 1];
  if (last.kind != kind || last.edits.size() != 1) return false;
  Edit& previous = last.edits.front();
  switch (kind) {
    case StepKind::kTyping:
      if (edit.pos != previous.pos + previous.inserted.size()) return false;
      previous.inserted.reserve(previous.inserted.size() + edit.inserted.size());
      break;
    case StepKind::kDeleteLeft:
      if (edit.pos + edit.removed.size() != previous.pos) return false;
      break;
    case StepKind::kDeleteRight:
      if (edit.pos != previous.pos) return false;
      break;
    case StepKind::kOther:
      return false;
  }
  previous.removed.reserve(previous.removed.size() + edit.removed.size());
  return true;
}

void TextBuffer::Merge(const Edit& edit, StepKind kind) {
  Edit& previous = steps_[done_ - 1].edits.front();
  switch (kind) {
    case StepKind::kTyping:
      previous.removed += edit.removed;
      previous.inserted += edit.inserted;
      break;
    case StepKind::kDeleteLeft:
      previous.pos = edit.pos;
      previous.removed.insert(0, edit.removed);
      break;
    case StepKind::kDeleteRight:
      previous.removed += edit.removed;
      break;
    case StepKind::kOther:
      break;
  }
}

}  // namespace calcport::textbuf
