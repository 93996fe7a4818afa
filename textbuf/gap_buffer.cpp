// Bytes in one array with a movable hole at the place of the last edit.
#include "textbuf/gap_buffer.h"

#include <algorithm>
#include <cstring>

namespace calcport::textbuf {

namespace {
constexpr size_t kMinimumGap = 4096;
}

void GapBuffer::Assign(std::string_view bytes) {
  bytes_.assign(bytes.begin(), bytes.end());
  bytes_.resize(bytes.size() + kMinimumGap);
  gapBegin_ = bytes.size();
  gapEnd_ = bytes_.size();
}

std::string GapBuffer::Text(size_t from, size_t count) const {
  std::string out;
  AppendTo(out, from, count);
  return out;
}

void GapBuffer::AppendTo(std::string& out, size_t from, size_t count) const {
  const size_t size = Size();
  if (from >= size) return;
  count = std::min(count, size - from);
  out.reserve(out.size() + count);
  if (from < gapBegin_) {
    const size_t before = std::min(count, gapBegin_ - from);
    out.append(bytes_.data() + from, before);
    from += before;
    count -= before;
  }
  if (count > 0) out.append(bytes_.data() + from + GapLength(), count);
}

void GapBuffer::MoveGapTo(size_t pos) {
  char* data = bytes_.data();
  if (pos < gapBegin_) {
    const size_t moved = gapBegin_ - pos;
    std::memmove(data + gapEnd_ - moved, data + pos, moved);
    gapBegin_ = pos;
    gapEnd_ -= moved;
  } else if (pos > gapBegin_) {
    const size_t moved = pos - gapBegin_;
    std::memmove(data + gapBegin_, data + gapEnd_, moved);
    gapBegin_ = pos;
    gapEnd_ += moved;
  }
}

// Grows the array so that the gap holds at least `extra` bytes, keeping the gap where it is.
void GapBuffer::Reserve(size_t extra) {
  if (GapLength() >= extra) return;
  const size_t after = bytes_.size() - gapEnd_;
  const size_t newGap = std::max({extra, kMinimumGap, Size() / 2});
  std::vector<char> grown(Size() + newGap);
  std::memcpy(grown.data(), bytes_.data(), gapBegin_);
  std::memcpy(grown.data() + gapBegin_ + newGap, bytes_.data() + gapEnd_, after);
  bytes_.swap(grown);
  gapEnd_ = gapBegin_ + newGap;
}

void GapBuffer::Insert(size_t pos, std::string_view bytes) {
  pos = std::min(pos, Size());
  if (bytes.empty()) return;
  Reserve(bytes.size());
  MoveGapTo(pos);
  std::memcpy(bytes_.data() + gapBegin_, bytes.data(), bytes.size());
  gapBegin_ += bytes.size();
}

void GapBuffer::Erase(size_t pos, size_t count) {
  const size_t size = Size();
  if (pos >= size || count == 0) return;
  count = std::min(count, size - pos);
  MoveGapTo(pos);
  gapEnd_ += count;
}

}  // namespace calcport::textbuf
