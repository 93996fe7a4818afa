/*
 * Checks finding and replacing text in a TextBuffer. A table runs Find over one fixed text with
 * different needles, starting offsets and options, and smaller tests cover case folding and a
 * search across an edited place. The replace tests then use Undo to show how many steps a
 * replacement makes and which cursor or selection comes back.
 */
#include "textbuf/search.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace calcport::textbuf {
namespace {

struct FindCase {
  std::string needle;
  size_t from;
  SearchOptions options;
  // A half-open range of byte offsets, or nullopt when nothing may match.
  std::optional<Range> found;
};

// Offsets: F0 foo4 foo_bar4..10 food12 FOO17 CR20 LF21 foo22.
const std::string kText = "Foo foo_bar food FOO\r\nfoo";

TEST(Search, EachOptionFindsTheRightOccurrence) {
  // A forward search takes the first match starting at or after the offset. A backward one takes
  // the last match starting before it, even if it ends after it: from 1 it finds 0 to 3, from 22
  // it passes over the match at 22 and finds 17, and from 0 it finds nothing.
  const SearchOptions anyCase, exact{.caseSensitive = true}, words{.wholeWords = true},
      exactWords{.caseSensitive = true, .wholeWords = true}, back{.backward = true},
      exactBack{.caseSensitive = true, .backward = true},
      wordsBack{.wholeWords = true, .backward = true},
      exactWordsBack{.caseSensitive = true, .wholeWords = true, .backward = true};
  const FindCase cases[] = {
      {"foo", 0, anyCase, Range{0, 3}},
      {"foo", 1, anyCase, Range{4, 7}},
      {"foo", 0, exact, Range{4, 7}},
      {"FOO", 0, exact, Range{17, 20}},
      {"foo", 1, words, Range{17, 20}},  // foo_bar and food are no whole words
      {"foo", 1, exactWords, Range{22, 25}},
      {"foo", 25, anyCase, std::nullopt},
      {"foo", 23, anyCase, std::nullopt},
      {"foo", 25, back, Range{22, 25}},
      {"foo", 22, back, Range{17, 20}},
      {"foo", 1, back, Range{0, 3}},
      {"foo", 0, back, std::nullopt},
      {"foo", 17, exactBack, Range{12, 15}},
      {"foo", 17, wordsBack, Range{0, 3}},
      {"foo", 22, exactWordsBack, std::nullopt},
      {"O\r\nF", 0, anyCase, Range{19, 23}},
      {"xyz", 0, anyCase, std::nullopt},
      {"", 0, anyCase, std::nullopt},
      {kText + "!", 0, anyCase, std::nullopt},
  };
  const TextBuffer text(kText);
  for (const FindCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.needle) + " from " + std::to_string(c.from) +
                 (c.options.caseSensitive ? " case" : "") + (c.options.wholeWords ? " words" : "") +
                 (c.options.backward ? " backward" : ""));
    EXPECT_EQ(Find(text, c.needle, c.from, c.options), c.found);
  }
}

TEST(Search, CaseFoldingIsForAsciiLettersOnly) {
  // '[' and '{' differ as 'A' and 'a' do; CP437's C cedilla 0x80 and c cedilla 0x87 are not folded.
  const TextBuffer text("{ \x87 aBc");
  EXPECT_EQ(Find(text, "[", 0, {}), std::nullopt);
  EXPECT_EQ(Find(text, "\x80", 0, {}), std::nullopt);
  // Letters fold in both directions: "AbC" matches "aBc" at 4.
  EXPECT_EQ(Find(text, "AbC", 0, {}), (Range{4, 7}));
  EXPECT_EQ(Find(text, "\x87", 0, {.wholeWords = true}), (Range{2, 3}));
}

TEST(Search, FindsTextThatSpansTheLastEdit) {
  TextBuffer text("the needle is here");
  text.Replace({6, 7}, "e");  // an edit in the middle of "needle" leaves the gap there
  EXPECT_EQ(Find(text, "needle", 0, {}), (Range{4, 10}));
  EXPECT_EQ(Find(text, "needle", 18, {.backward = true}), (Range{4, 10}));
}

TEST(Search, ReplaceAllIsOneStepAndNeverSearchesItsOwnReplacement) {
  TextBuffer text("aa Aa aab aa");
  text.SetCursor(4);
  EXPECT_EQ(ReplaceAll(text, "aa", "aaa", {.wholeWords = true}), 3u);
  // The matches at 0, 3 and 10 change, while "aab" stays because its "b" continues the word.
  EXPECT_EQ(text.Bytes(), "aaa aaa aab aaa");
  EXPECT_TRUE(text.Undo());
  EXPECT_EQ(text.Bytes(), "aa Aa aab aa");
  EXPECT_EQ(text.Cursor(), 4u);
  EXPECT_FALSE(text.CanUndo());

  // From a position on, case sensitive, the replacement shorter than the match.
  EXPECT_EQ(ReplaceAll(text, "aa", "", {.caseSensitive = true}, 3), 2u);
  // The "aa" at 0 lies before position 3 and "Aa" differs in case, so the matches at 6 and 10 go,
  // leaving the "b" and the space after it.
  EXPECT_EQ(text.Bytes(), "aa Aa b ");

  // Nothing found changes nothing and leaves no step.
  TextBuffer untouched("abc");
  EXPECT_EQ(ReplaceAll(untouched, "x", "y", {}), 0u);
  EXPECT_FALSE(untouched.CanUndo());
  EXPECT_FALSE(untouched.Modified());
}

TEST(Search, ReplacingOneMatchIsOneStep) {
  TextBuffer text("one two");
  const auto match = Find(text, "TWO", 0, {});
  ASSERT_TRUE(match);
  // Selecting the match before replacing it gives the undo step a selection to restore, which the
  // last check reads back.
  text.Select(match->begin, match->end);
  text.Replace(*match, "2");
  EXPECT_EQ(text.Bytes(), "one 2");
  EXPECT_EQ(text.Cursor(), 5u);
  text.Undo();
  EXPECT_EQ(text.Bytes(), "one two");
  EXPECT_EQ(text.CurrentSelection(), (Selection{4, 7}));
}

}  // namespace
}  // namespace calcport::textbuf
