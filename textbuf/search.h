// Finding and replacing text in a text buffer.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "textbuf/text_buffer.h"

namespace calcport::textbuf {

struct SearchOptions {
  bool caseSensitive = false;  // else A-Z match a-z; other bytes only themselves
  bool wholeWords = false;     // the match has no word byte (IsWordByte) just before or after it
  bool backward = false;
};

// Forward: the first match that starts at from or later. Backward: the last match that starts
// before from. None for an empty needle.
std::optional<Range> Find(const TextBuffer& text, std::string_view needle, size_t from,
                          const SearchOptions& options);

// Replaces every match from `from` to the end of the text, in one undo step, searching on after
// each replacement (never inside it). Returns how many were replaced.
size_t ReplaceAll(TextBuffer& text, std::string_view needle, std::string_view replacement,
                  const SearchOptions& options, size_t from = 0);

}  // namespace calcport::textbuf
