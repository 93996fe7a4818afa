// Bytes in one array with a movable hole at the place of the last edit.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace calcport::textbuf {

// Edits near each other cost only the bytes they change: the gap moves to an edit, so a key
// typed after another costs the same in a 5 MB text as in a small one. Positions are logical
// byte offsets 0..Size(); the gap never shows through the interface.
//
// The array grows in place where the allocator can (large blocks are remapped, not copied), so
// that a text never needs room for two copies of itself. Growing is the only step that can
// fail (std::bad_alloc); it leaves the bytes as they were. The array never shrinks, so an edit
// that goes back to a size the text had before never needs to grow it.
class GapBuffer {
 public:
  class Iterator;

  // The room a text gets beyond its bytes when it is loaded.
  static constexpr size_t kMinimumGap = 4096;

  GapBuffer() = default;
  explicit GapBuffer(std::string_view bytes) { Assign(bytes); }

  // Replaces the bytes; on failure the old ones stay.
  void Assign(std::string_view bytes);
  // Replaces the bytes with `size` bytes that `fill` writes into place, in pieces: it is given
  // where to write and how much room is left, and returns how many bytes it wrote (0: no more).
  // Fewer than `size` bytes are fine; more are read as long as `fill` gives them. An exception
  // from `fill` leaves the old bytes.
  template <typename Fill>
  void AssignFrom(size_t size, Fill&& fill);
  void Swap(GapBuffer& other) noexcept;

  size_t Size() const { return capacity_ - GapLength(); }
  size_t Capacity() const { return capacity_; }
  char At(size_t pos) const {
    return pos < gapBegin_ ? bytes_.get()[pos] : bytes_.get()[pos + GapLength()];
  }
  // The bytes [from, from + count), cut at the end of the text.
  std::string Text(size_t from, size_t count) const;
  void AppendTo(std::string& out, size_t from, size_t count) const;

  // The bytes in one piece: the gap goes to the end (a move of the bytes after it, once).
  std::string_view Contiguous();
  // Makes room for `extra` more bytes, so that inserting them cannot fail.
  void Reserve(size_t extra);
  void Insert(size_t pos, std::string_view bytes);
  void Erase(size_t pos, size_t count);

  Iterator begin() const;
  Iterator end() const;

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  size_t GapLength() const { return gapEnd_ - gapBegin_; }
  void MoveGapTo(size_t pos);
  static char* Allocate(size_t bytes);

  std::unique_ptr<char, Free> bytes_;
  size_t capacity_ = 0;
  size_t gapBegin_ = 0, gapEnd_ = 0;
};

// A random-access iterator over the logical bytes, for the standard algorithms and searchers.
class GapBuffer::Iterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  Iterator() = default;
  Iterator(const GapBuffer* buffer, size_t pos) : buffer_(buffer), pos_(pos) {}

  size_t Position() const { return pos_; }
  char operator*() const { return buffer_->At(pos_); }
  char operator[](difference_type n) const { return *(*this + n); }

  Iterator& operator++() { ++pos_; return *this; }
  Iterator operator++(int) { Iterator old = *this; ++pos_; return old; }
  Iterator& operator--() { --pos_; return *this; }
  Iterator operator--(int) { Iterator old = *this; --pos_; return old; }
  Iterator& operator+=(difference_type n) {
    pos_ = size_t(difference_type(pos_) + n);
    return *this;
  }
  Iterator& operator-=(difference_type n) { return *this += -n; }
  friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
  friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
  friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
  friend difference_type operator-(const Iterator& a, const Iterator& b) {
    return difference_type(a.pos_) - difference_type(b.pos_);
  }
  friend bool operator==(const Iterator& a, const Iterator& b) { return a.pos_ == b.pos_; }
  friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.pos_ <=> b.pos_; }

 private:
  const GapBuffer* buffer_ = nullptr;
  size_t pos_ = 0;
};

inline GapBuffer::Iterator GapBuffer::begin() const { return Iterator(this, 0); }
inline GapBuffer::Iterator GapBuffer::end() const { return Iterator(this, Size()); }

template <typename Fill>
void GapBuffer::AssignFrom(size_t size, Fill&& fill) {
  GapBuffer loaded;
  loaded.Reserve(size + kMinimumGap);
  for (;;) {
    if (loaded.GapLength() == 0) loaded.Reserve(loaded.Size() / 2 + 1);
    const size_t got = fill(loaded.bytes_.get() + loaded.gapBegin_, loaded.GapLength());
    if (got == 0) break;
    loaded.gapBegin_ += got;
  }
  Swap(loaded);
}

}  // namespace calcport::textbuf
