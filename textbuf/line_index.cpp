// Where the lines of a text start, kept up to date by every edit.
#include "textbuf/line_index.h"

#include <algorithm>

namespace calcport::textbuf {

void LineIndex::Assign(std::string_view text) {
  slots_.clear();
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') slots_.push_back(i);
  gapBegin_ = gapEnd_ = slots_.size();
  textSize_ = text.size();
}

size_t LineIndex::BreaksBefore(size_t pos) const {
  // Both halves are sorted by offset; the first half holds the smaller ones.
  if (gapBegin_ > 0 && slots_[gapBegin_ - 1] >= pos)
    return size_t(std::lower_bound(slots_.begin(), slots_.begin() + gapBegin_, pos) -
                  slots_.begin());
  // After the gap an entry holds textSize_ - offset, so the entries fall along the array, and an
  // offset below pos is an entry above textSize_ - pos.
  if (pos > textSize_) return BreakCount();
  const size_t limit = textSize_ - pos;
  const auto after = slots_.begin() + gapEnd_;
  const auto firstNotBelow =
      std::partition_point(after, slots_.end(), [&](size_t d) { return d > limit; });
  return gapBegin_ + size_t(firstNotBelow - after);
}

void LineIndex::MoveGapTo(size_t n) {
  while (gapBegin_ > n) {
    --gapBegin_;
    --gapEnd_;
    slots_[gapEnd_] = textSize_ - slots_[gapBegin_];
  }
  while (gapBegin_ < n) {
    slots_[gapBegin_] = textSize_ - slots_[gapEnd_];
    ++gapBegin_;
    ++gapEnd_;
  }
}

void LineIndex::Inserted(size_t pos, std::string_view bytes) {
  MoveGapTo(BreaksBefore(pos));
  const size_t added = size_t(std::count(bytes.begin(), bytes.end(), '\n'));
  if (GapLength() < added) {
    const size_t after = slots_.size() - gapEnd_;
    const size_t newGap = std::max({added, size_t(64), BreakCount() / 2});
    std::vector<size_t> grown(BreakCount() + newGap);
    std::copy(slots_.begin(), slots_.begin() + gapBegin_, grown.begin());
    std::copy(slots_.begin() + gapEnd_, slots_.end(), grown.end() - after);
    slots_.swap(grown);
    gapEnd_ = gapBegin_ + newGap;
  }
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n') slots_[gapBegin_++] = pos + i;
  textSize_ += bytes.size();
}

void LineIndex::Erased(size_t pos, size_t count) {
  MoveGapTo(BreaksBefore(pos));
  // The LFs inside the erased bytes are the first ones after the gap.
  const size_t end = pos + count;
  while (gapEnd_ < slots_.size() && textSize_ - slots_[gapEnd_] < end) ++gapEnd_;
  textSize_ -= count;
}

}  // namespace calcport::textbuf
