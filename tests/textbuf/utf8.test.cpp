// Telling UTF-8 texts from ASCII and CP437 ones.
#include "textbuf/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace calcport::textbuf {
namespace {

TEST(HoldsUtf8, OnlyWellFormedUtf8BeyondAsciiCounts) {
  struct Case {
    std::string bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"", false},
      {"plain ASCII\r\n", false},
      {"caf\xc3\xa9\r\n", true},                  // é
      {"\xe2\x82\xac 5", true},                   // €
      {"\xf0\x9f\x98\x80", true},                 // an emoji, four bytes
      {"caf\x82", false},                         // é in CP437
      {"\xc9\xcd\xbb", false},                    // a CP437 frame
      {"caf\xc3", false},                         // cut short at the end
      {"\xc0\xaf", false},                        // overlong
      {"\xed\xa0\x80", false},                    // a surrogate
      {"\xf4\x90\x80\x80", false},                // past U+10FFFF
      {"caf\xc3\xa9 and \x82", false},            // mixed: not UTF-8 after all
  };
  for (const Case& c : cases) EXPECT_EQ(HoldsUtf8(TextBuffer(c.bytes)), c.utf8) << c.bytes;
}

}  // namespace
}  // namespace calcport::textbuf
