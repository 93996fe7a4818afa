// Bytes in one array with a movable hole at the place of the last edit.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace calcport::textbuf {

// Edits near each other cost only the bytes they change: the gap moves to an edit, so a key
// typed after another costs the same in a 5 MB text as in a small one. Positions are logical
// byte offsets 0..Size(); the gap never shows through the interface.
class GapBuffer {
 public:
  class Iterator;

  GapBuffer() { Assign({}); }
  explicit GapBuffer(std::string_view bytes) { Assign(bytes); }

  void Assign(std::string_view bytes);
  size_t Size() const { return bytes_.size() - GapLength(); }
  char At(size_t pos) const { return pos < gapBegin_ ? bytes_[pos] : bytes_[pos + GapLength()]; }
  // The bytes [from, from + count), cut at the end of the text.
  std::string Text(size_t from, size_t count) const;
  void AppendTo(std::string& out, size_t from, size_t count) const;

  void Insert(size_t pos, std::string_view bytes);
  void Erase(size_t pos, size_t count);

  Iterator begin() const;
  Iterator end() const;

 private:
  size_t GapLength() const { return gapEnd_ - gapBegin_; }
  void MoveGapTo(size_t pos);
  void Reserve(size_t extra);

  std::vector<char> bytes_;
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

}  // namespace calcport::textbuf
