// Bytes in one array with a movable hole at the place of the last edit.
#include "textbuf/gap_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace calcport::textbuf {

// Keeps a text as two runs of bytes around one unused gap: logical offsets below gapBegin_ are
// array offsets, later ones lie GapLength() further on. Insert makes the gap large enough, moves
// it to the edit and fills it from the left; Erase moves it and widens it over the bytes. Reading
// leaves the gap in place, except in Contiguous. The memory comes from malloc because Reserve
// grows it with realloc.
char* GapBuffer::Allocate(size_t bytes) {
  void* p = std::malloc(std::max<size_t>(bytes, 1));
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<char*>(p);
}

void GapBuffer::Assign(std::string_view bytes) {
  GapBuffer fresh;
  fresh.bytes_.reset(Allocate(bytes.size() + kMinimumGap));
  fresh.capacity_ = bytes.size() + kMinimumGap;
  // The copy is complete before Swap, so bytes may even view this buffer's own array.
  if (!bytes.empty()) std::memcpy(fresh.bytes_.get(), bytes.data(), bytes.size());
  fresh.gapBegin_ = bytes.size();
  fresh.gapEnd_ = fresh.capacity_;
  Swap(fresh);
}

void GapBuffer::Swap(GapBuffer& other) noexcept {
  std::swap(bytes_, other.bytes_);
  std::swap(capacity_, other.capacity_);
  std::swap(gapBegin_, other.gapBegin_);
  std::swap(gapEnd_, other.gapEnd_);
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
  const char* data = bytes_.get();
  if (from < gapBegin_) {
    const size_t before = std::min(count, gapBegin_ - from);
    out.append(data + from, before);
    from += before;
    count -= before;
  }
  // Here from is at or past gapBegin_, so the gap's length leads to the array offset.
  if (count > 0) out.append(data + from + GapLength(), count);
}

std::string_view GapBuffer::Contiguous() {
  MoveGapTo(Size());
  return {bytes_.get(), Size()};
}

void GapBuffer::MoveGapTo(size_t pos) {
  char* data = bytes_.get();
  if (data == nullptr) return;
  if (pos < gapBegin_) {
    const size_t moved = gapBegin_ - pos;
    // The ranges overlap when more bytes move than the gap holds, hence memmove.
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

// Grows the array so that the gap holds at least `extra` bytes, keeping the gap where it is. A
// quarter of the text more keeps growing rare without holding much unused room.
void GapBuffer::Reserve(size_t extra) {
  if (GapLength() >= extra) return;
  const size_t after = capacity_ - gapEnd_;
  const size_t newGap = std::max({extra, kMinimumGap, Size() / 4});
  const size_t newCapacity = Size() + newGap;
  // On failure the old block stays valid and owned by bytes_. On success its pointer is dead, so
  // it is released without being freed.
  void* grown = std::realloc(bytes_.get(), newCapacity);
  if (grown == nullptr) throw std::bad_alloc();
  (void)bytes_.release();
  bytes_.reset(static_cast<char*>(grown));
  char* data = bytes_.get();
  // realloc kept these bytes at their old offsets. With 20000 bytes, no gap and extra 1, the gap
  // becomes 5000 and they end at 25000.
  if (after > 0) std::memmove(data + newCapacity - after, data + gapEnd_, after);
  capacity_ = newCapacity;
  gapEnd_ = gapBegin_ + newGap;
}

void GapBuffer::Insert(size_t pos, std::string_view bytes) {
  pos = std::min(pos, Size());
  if (bytes.empty()) return;
  // Growing can throw, so it precedes any change. It can also free the old array, so bytes must
  // not view this buffer.
  Reserve(bytes.size());
  MoveGapTo(pos);
  std::memcpy(bytes_.get() + gapBegin_, bytes.data(), bytes.size());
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
