// Where one byte value (the line feed, the tab) stands in a text, kept up to date by every edit.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace calcport::textbuf {

// The index holds the offset of every occurrence of its byte in a gap array: entries before the
// gap count from the start of the text, entries after it from the end. An edit at the gap leaves
// every entry as it is; the gap follows the edits as the text's own gap does, so a key costs no
// more in a long text. As with the text, only growing can fail, and the array never shrinks.
class ByteIndex {
 public:
  explicit ByteIndex(char byte) : byte_(byte) {}

  // Replaces the index with one of the text; on failure the old one stays.
  void Assign(std::string_view text);
  void Swap(ByteIndex& other) noexcept;

  size_t Count() const { return slots_.size() - GapLength(); }
  // The offset of the n-th occurrence, n < Count().
  size_t At(size_t n) const {
    return n < gapBegin_ ? slots_[n] : textSize_ - slots_[n + GapLength()];
  }
  // The number of occurrences at offsets below pos.
  size_t CountBefore(size_t pos) const;
  size_t CountIn(std::string_view bytes) const;

  // Makes room for `added` more entries, so that the next Inserted cannot fail.
  void Reserve(size_t added);
  // Call after the bytes were inserted at pos, or count bytes erased at pos.
  void Inserted(size_t pos, std::string_view bytes);
  void Erased(size_t pos, size_t count);

 private:
  size_t GapLength() const { return gapEnd_ - gapBegin_; }
  void MoveGapTo(size_t n);

  char byte_;
  std::vector<size_t> slots_;
  size_t gapBegin_ = 0, gapEnd_ = 0;
  size_t textSize_ = 0;
};

}  // namespace calcport::textbuf
