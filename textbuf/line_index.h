// Where the lines of a text start, kept up to date by every edit.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace calcport::textbuf {

// A line ends after each LF, so CR LF and a bare LF both end a line and a bare CR does not. The
// index holds the offset of every LF in a gap array: entries before the gap count from the start
// of the text, entries after it from the end. An edit at the gap leaves every entry as it is;
// the gap follows the edits as the text's own gap does, so a key costs no more in a long text.
class LineIndex {
 public:
  void Assign(std::string_view text);

  size_t BreakCount() const { return slots_.size() - GapLength(); }
  // The offset of the n-th LF, n < BreakCount().
  size_t Break(size_t n) const {
    return n < gapBegin_ ? slots_[n] : textSize_ - slots_[n + GapLength()];
  }
  // The number of LFs at offsets below pos.
  size_t BreaksBefore(size_t pos) const;

  // Call after the bytes were inserted at pos, or count bytes erased at pos.
  void Inserted(size_t pos, std::string_view bytes);
  void Erased(size_t pos, size_t count);

 private:
  size_t GapLength() const { return gapEnd_ - gapBegin_; }
  void MoveGapTo(size_t n);

  std::vector<size_t> slots_;
  size_t gapBegin_ = 0, gapEnd_ = 0;
  size_t textSize_ = 0;
};

}  // namespace calcport::textbuf
