// Finding and replacing text in a text buffer.
#include "textbuf/search.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

namespace calcport::textbuf {

namespace {

// Runs the standard Horspool searcher over the buffer's logical bytes, so the text is neither
// copied nor its gap moved. Find searches in one direction, tests a candidate for word boundaries
// if asked, and resumes one byte further when that test fails. ReplaceAll repeats a forward Find,
// carrying the start position past each replacement.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

struct ByteHash {
  bool fold;
  // Bytes that ByteEqual holds equal must hash alike, or the searcher could skip over a match.
  size_t operator()(char c) const { return static_cast<unsigned char>(fold ? FoldAscii(c) : c); }
};
struct ByteEqual {
  bool fold;
  bool operator()(char a, char b) const { return fold ? FoldAscii(a) == FoldAscii(b) : a == b; }
};
using Searcher =
    std::boyer_moore_horspool_searcher<std::string::const_iterator, ByteHash, ByteEqual>;

bool IsWholeWord(const TextBuffer& text, Range match) {
  // The edges of the text count as boundaries; testing for them first keeps At in range.
  return (match.begin == 0 || !IsWordByte(text.At(match.begin - 1))) &&
         (match.end == text.Size() || !IsWordByte(text.At(match.end)));
}

}  // namespace

std::optional<Range> Find(const TextBuffer& text, std::string_view needle, size_t from,
                          const SearchOptions& options) {
  if (needle.empty() || needle.size() > text.Size()) return std::nullopt;
  from = std::min(from, text.Size());
  const bool fold = !options.caseSensitive;

  if (!options.backward) {
    const std::string pattern(needle);
    const Searcher searcher(pattern.begin(), pattern.end(), ByteHash{fold}, ByteEqual{fold});
    for (auto start = text.begin() + std::ptrdiff_t(from);;) {
      const auto [first, last] = searcher(start, text.end());
      if (first == text.end()) return std::nullopt;
      const Range match{first.Position(), last.Position()};
      if (!options.wholeWords || IsWholeWord(text, match)) return match;
      start = first + 1;
    }
  }

  // Backward: a forward search of the reversed needle through the text read from the end.
  if (from == 0) return std::nullopt;
  const std::string pattern(needle.rbegin(), needle.rend());
  const Searcher searcher(pattern.begin(), pattern.end(), ByteHash{fold}, ByteEqual{fold});
  // A match starts at from - 1 at the latest. With from 5 and a needle of 3 bytes, the search
  // begins at 7 and can still find [4, 7).
  const size_t corpusEnd = std::min(text.Size(), from - 1 + needle.size());
  using Reverse = std::reverse_iterator<GapBuffer::Iterator>;
  const Reverse rend(text.begin());
  for (Reverse start(text.begin() + std::ptrdiff_t(corpusEnd));;) {
    const auto [first, last] = searcher(start, rend);
    if (first == rend) return std::nullopt;
    // Read backward, first is the end of the match and last its beginning; base() gives their
    // forward offsets.
    const Range match{last.base().Position(), first.base().Position()};
    if (!options.wholeWords || IsWholeWord(text, match)) return match;
    start = first + 1;
  }
}

size_t ReplaceAll(TextBuffer& text, std::string_view needle, std::string_view replacement,
                  const SearchOptions& options, size_t from) {
  SearchOptions forward = options;
  forward.backward = false;
  const EditGroup group(text);
  size_t count = 0;
  while (const auto match = Find(text, needle, from, forward)) {
    text.Replace(*match, replacement);
    // Replacing a with aa at offset 3 resumes at 5, so the loop ends even when the replacement
    // contains the needle.
    from = match->begin + replacement.size();
    ++count;
  }
  return count;
}

}  // namespace calcport::textbuf
