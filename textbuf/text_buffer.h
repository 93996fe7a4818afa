// The text an editor window shows: bytes, lines, the cursor and selection, and undo.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "textbuf/byte_index.h"
#include "textbuf/gap_buffer.h"

namespace calcport::textbuf {

struct Range {
  size_t begin = 0, end = 0;
  bool Empty() const { return begin == end; }
  size_t Length() const { return end - begin; }
  friend bool operator==(const Range&, const Range&) = default;
};

// The selection runs from the anchor to the cursor, where the caret stands; it is empty when the
// two are equal.
struct Selection {
  size_t anchor = 0, cursor = 0;
  bool Empty() const { return anchor == cursor; }
  Range AsRange() const { return anchor < cursor ? Range{anchor, cursor} : Range{cursor, anchor}; }
  friend bool operator==(const Selection&, const Selection&) = default;
};

struct LineColumn {
  size_t line = 0, column = 0;
  friend bool operator==(const LineColumn&, const LineColumn&) = default;
};

// Letters, digits and the underscore make words (ASCII only, like the case folding).
inline bool IsWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

inline constexpr size_t kTabWidth = 8;

// Every byte of the text is kept exactly as loaded; positions are byte offsets 0..Size(). A line
// ends after an LF (with the CR before it, when there is one); the last line has no line end, so
// a text that ends with one has an empty last line and an empty text has one line. A new line
// typed in the editor is CR LF, the line end of the calculator's texts.
//
// Undo goes back to the load. A step is one change: typing (single bytes typed one after another
// with no move between them), a run of Backspaces or of Dels, or any other edit; a move alone is
// no step. Undo and redo restore the selection that the step found or left.
//
// Every change either happens whole or not at all: when memory runs out (std::bad_alloc) the
// text, the selection and the undo history stay as they were. A group of edits that ends by an
// exception is taken back whole (EditGroup).
class TextBuffer {
 public:
  TextBuffer() = default;
  explicit TextBuffer(std::string_view bytes) { Load(bytes); }

  // Replaces the whole text and forgets its history; the text counts as saved.
  void Load(std::string_view bytes);
  // The same with the bytes written into place by `fill` (see GapBuffer::AssignFrom), so that a
  // file is never held twice; `size` is what to expect. An exception from `fill` changes nothing.
  template <typename Fill>
  void LoadFrom(size_t size, Fill&& fill) {
    GapBuffer data;
    data.AssignFrom(size, fill);
    Adopt(data);
  }
  std::string Bytes() const { return data_.Text(0, data_.Size()); }
  // The bytes without a copy, valid until the next change.
  std::string_view Contiguous() { return data_.Contiguous(); }
  void MarkSaved();
  // Off when the text is the one last loaded or saved, also when undo or redo led back to it.
  bool Modified() const { return savedAt_ != done_ || groupStarted_; }

  size_t Size() const { return data_.Size(); }
  char At(size_t pos) const { return data_.At(pos); }
  std::string Text(Range range) const { return data_.Text(range.begin, range.Length()); }
  GapBuffer::Iterator begin() const { return data_.begin(); }
  GapBuffer::Iterator end() const { return data_.end(); }

  // Lines, numbered from 0; a line number past the last means the last.
  size_t LineCount() const { return lines_.Count() + 1; }
  size_t LineStart(size_t line) const;
  // Where the line's bytes stop: at its CR LF or bare LF, or at the end of the text.
  size_t LineEnd(size_t line) const;
  size_t LineOf(size_t pos) const { return lines_.CountBefore(pos); }
  std::string LineText(size_t line) const;

  // Columns count bytes from the start of the line; display columns count a tab as far as the
  // next multiple of kTabWidth. Conversions back are clamped to the line's end.
  LineColumn ToLineColumn(size_t pos) const;
  size_t DisplayColumn(size_t pos) const;
  size_t FromLineColumn(LineColumn at) const;
  // A display column inside a tab gives the tab's position.
  size_t FromDisplayColumn(size_t line, size_t column) const;

  // Moves; a CR LF is one step for the character moves.
  size_t NextPosition(size_t pos) const;
  size_t PreviousPosition(size_t pos) const;
  // The next word start after pos (or the end of the text), the previous before pos (or 0).
  size_t NextWordStart(size_t pos) const;
  size_t PreviousWordStart(size_t pos) const;
  size_t LineStartOf(size_t pos) const { return LineStart(LineOf(pos)); }
  size_t LineEndOf(size_t pos) const { return LineEnd(LineOf(pos)); }
  // The word at or just before pos, or an empty range at pos when there is none.
  Range WordAt(size_t pos) const;

  const Selection& CurrentSelection() const { return selection_; }
  size_t Cursor() const { return selection_.cursor; }
  // Moves the cursor; with extend the anchor stays and the selection grows or shrinks.
  void SetCursor(size_t pos, bool extend = false);
  void Select(size_t anchor, size_t cursor);
  std::string SelectedText() const { return Text(selection_.AsRange()); }

  // Editing at the cursor: each replaces the selection when there is one.
  void Type(char byte, bool overwrite = false);
  void InsertText(std::string_view bytes);
  // CR LF, then with autoIndent the blanks that begin the line, as far as the cursor.
  void InsertNewLine(bool autoIndent = true);
  void DeleteLeft();
  void DeleteRight();
  void DeleteSelection();
  void DeleteLine();
  void DeleteToLineEnd();
  // Puts bytes in place of the range and the cursor after them.
  void Replace(Range range, std::string_view bytes);

  // The edits between the two calls (they may nest) make one undo step. AbandonGroup, in place
  // of the outermost EndGroup, takes the group's edits back instead.
  void BeginGroup();
  void EndGroup();
  void AbandonGroup();

  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  bool Undo();
  bool Redo();

 private:
  enum class StepKind { kOther, kTyping, kDeleteLeft, kDeleteRight };
  struct Edit {
    size_t pos;
    std::string removed, inserted;
  };
  struct Step {
    std::vector<Edit> edits;
    Selection before, after;
    StepKind kind = StepKind::kOther;
  };
  static constexpr size_t kUnreachable = size_t(-1);

  size_t Clamp(size_t pos) const { return pos < Size() ? pos : Size(); }
  void Adopt(GapBuffer& data);
  // Cannot fail once Reserve has made room for the edit.
  void Apply(size_t pos, size_t count, std::string_view bytes);
  void Reserve(size_t removed, std::string_view inserted);
  // Makes room for replaying the step's edits, forward (redo) or backward (undo).
  void ReserveForReplay(const Step& step, bool backward);
  void Change(Range range, std::string_view bytes, StepKind kind, size_t cursorAfter);
  // Whether the edit continues the last step, and room for it there.
  bool PrepareMerge(const Edit& edit, StepKind kind);
  void Merge(const Edit& edit, StepKind kind);

  GapBuffer data_;
  ByteIndex lines_{'\n'};
  ByteIndex tabs_{'\t'};  // for display columns without a walk along long lines
  Selection selection_;
  std::vector<Step> steps_;
  size_t done_ = 0;     // steps_[0..done_) are applied; the rest can be redone
  size_t savedAt_ = 0;  // the value of done_ when the text was saved
  bool runOpen_ = false;  // the last step may still take typed bytes or deletions of its kind
  int groupDepth_ = 0;
  // The open group's edits, applied already; the group becomes a step when it ends, in room
  // reserved in steps_ when it started.
  bool groupStarted_ = false;
  Step group_;
  Selection groupBefore_;
};

// Makes the edits of a scope one undo step; a scope left by an exception takes them back.
class EditGroup {
 public:
  explicit EditGroup(TextBuffer& text) : text_(text) { text_.BeginGroup(); }
  ~EditGroup() {
    if (std::uncaught_exceptions() > exceptions_) text_.AbandonGroup();
    else text_.EndGroup();
  }
  EditGroup(const EditGroup&) = delete;
  EditGroup& operator=(const EditGroup&) = delete;

 private:
  TextBuffer& text_;
  int exceptions_ = std::uncaught_exceptions();
};

}  // namespace calcport::textbuf
