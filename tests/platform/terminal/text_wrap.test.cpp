// Word wrap, as every window and message breaks its text.
#include "platform/terminal/text_wrap.h"

#include <gtest/gtest.h>

namespace calcport::terminal {
namespace {

TEST(WrapWords, BreaksAtTheLastSpaceThatFitsAndCutsOnlyWordsLongerThanALine) {
  struct Case {
    std::string text;
    size_t width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 13, {"one two three"}},
      // The spaces where a line breaks go; those inside a line are the text's own.
      {"a  b   cdef", 4, {"a  b", "cdef"}},
      {"/a/long/path/NAME.85P is gone", 8, {"/a/long/", "path/NAM", "E.85P is", "gone"}},
      {"ab cdefgh", 4, {"ab", "cdef", "gh"}},
      {"", 5, {}},
      {"xy", 0, {"x", "y"}},  // no width still makes progress
  };
  for (const Case& c : cases) EXPECT_EQ(WrapWords(c.text, c.width), c.lines) << c.text;
}

}  // namespace
}  // namespace calcport::terminal
