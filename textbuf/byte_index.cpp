// Where one byte value stands in a text, kept up to date by every edit.
#include "textbuf/byte_index.h"

#include <algorithm>
#include <utility>

namespace calcport::textbuf {

namespace {
constexpr size_t kMinimumGap = 64;
}

size_t ByteIndex::CountIn(std::string_view bytes) const {
  return size_t(std::count(bytes.begin(), bytes.end(), byte_));
}

void ByteIndex::Assign(std::string_view text) {
  // Counted first, so that the array is allocated once and no larger than it needs to be.
  ByteIndex fresh(byte_);
  const size_t count = CountIn(text);
  fresh.slots_.resize(count + kMinimumGap);
  size_t n = 0;
  for (size_t i = text.find(byte_); i != std::string_view::npos; i = text.find(byte_, i + 1))
    fresh.slots_[n++] = i;
  fresh.gapBegin_ = n;
  fresh.gapEnd_ = fresh.slots_.size();
  fresh.textSize_ = text.size();
  Swap(fresh);
}

void ByteIndex::Swap(ByteIndex& other) noexcept {
  std::swap(byte_, other.byte_);
  slots_.swap(other.slots_);
  std::swap(gapBegin_, other.gapBegin_);
  std::swap(gapEnd_, other.gapEnd_);
  std::swap(textSize_, other.textSize_);
}

size_t ByteIndex::CountBefore(size_t pos) const {
  // Both halves are sorted by offset; the first half holds the smaller ones.
  if (gapBegin_ > 0 && slots_[gapBegin_ - 1] >= pos)
    return size_t(std::lower_bound(slots_.begin(), slots_.begin() + gapBegin_, pos) -
                  slots_.begin());
  // After the gap an entry holds textSize_ - offset, so the entries fall along the array, and an
  // offset below pos is an entry above textSize_ - pos.
  if (pos > textSize_) return Count();
  const size_t limit = textSize_ - pos;
  const auto after = slots_.begin() + std::ptrdiff_t(gapEnd_);
  const auto firstNotBelow =
      std::partition_point(after, slots_.end(), [&](size_t d) { return d > limit; });
  return gapBegin_ + size_t(firstNotBelow - after);
}

void ByteIndex::MoveGapTo(size_t n) {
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

void ByteIndex::Reserve(size_t added) {
  if (GapLength() >= added) return;
  const size_t after = slots_.size() - gapEnd_;
  const size_t newGap = std::max({added, kMinimumGap, Count() / 4});
  std::vector<size_t> grown(Count() + newGap);
  std::copy(slots_.begin(), slots_.begin() + std::ptrdiff_t(gapBegin_), grown.begin());
  std::copy(slots_.begin() + std::ptrdiff_t(gapEnd_), slots_.end(),
            grown.end() - std::ptrdiff_t(after));
  slots_.swap(grown);
  gapEnd_ = gapBegin_ + newGap;
}

void ByteIndex::Inserted(size_t pos, std::string_view bytes) {
  Reserve(CountIn(bytes));
  MoveGapTo(CountBefore(pos));
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == byte_) slots_[gapBegin_++] = pos + i;
  textSize_ += bytes.size();
}

void ByteIndex::Erased(size_t pos, size_t count) {
  MoveGapTo(CountBefore(pos));
  // The entries inside the erased bytes are the first ones after the gap.
  const size_t end = pos + count;
  while (gapEnd_ < slots_.size() && textSize_ - slots_[gapEnd_] < end) ++gapEnd_;
  textSize_ -= count;
}

}  // namespace calcport::textbuf
