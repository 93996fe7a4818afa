// The text buffer against a plain string under random edits, undo and redo.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "textbuf/text_buffer.h"

namespace calcport::textbuf {
namespace {

// What the buffer should hold: the text after every undo step so far, and which one is current.
struct Model {
  std::vector<std::string> history{""};
  size_t current = 0;

  const std::string& Text() const { return history[current]; }
  void Step(std::string text) {
    history.resize(current + 1);
    history.push_back(std::move(text));
    ++current;
  }
};

std::vector<size_t> LineStartsOf(const std::string& text) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  return starts;
}

void ExpectSame(const TextBuffer& buffer, const std::string& text, std::mt19937& random) {
  ASSERT_EQ(buffer.Bytes(), text);
  const std::vector<size_t> starts = LineStartsOf(text);
  ASSERT_EQ(buffer.LineCount(), starts.size());
  for (size_t line = 0; line < starts.size(); ++line) {
    ASSERT_EQ(buffer.LineStart(line), starts[line]) << "line " << line;
    // The line's bytes end before its LF, and before a CR just ahead of that LF.
    size_t end = line + 1 < starts.size() ? starts[line + 1] - 1 : text.size();
    if (line + 1 < starts.size() && end > starts[line] && text[end - 1] == '\r') --end;
    ASSERT_EQ(buffer.LineEnd(line), end) << "line " << line;
  }
  for (int probe = 0; probe < 8; ++probe) {
    const size_t pos = std::uniform_int_distribution<size_t>(0, text.size())(random);
    const size_t line =
        size_t(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) - 1;
    ASSERT_EQ(buffer.LineOf(pos), line) << "position " << pos;
    // Display columns, which come from the index of tabs, against a walk along the line.
    size_t column = 0;
    for (size_t i = starts[line]; i < pos; ++i)
      column = text[i] == '\t' ? (column / kTabWidth + 1) * kTabWidth : column + 1;
    ASSERT_EQ(buffer.DisplayColumn(pos), column) << "position " << pos;
    if (pos <= buffer.LineEnd(line)) {
      ASSERT_EQ(buffer.FromDisplayColumn(line, column), pos) << "position " << pos;
    }
  }
}

TEST(TextBufferModel, RandomEditsUndoAndRedoKeepTextAndLinesLikeAPlainString) {
  std::mt19937 random(20261224);
  auto number = [&](size_t low, size_t high) {
    return std::uniform_int_distribution<size_t>(low, high)(random);
  };
  auto bytes = [&](size_t length) {
    static constexpr char kAlphabet[] = "ab \t\r\n\n\r";
    std::string out;
    for (size_t i = 0; i < length; ++i) out += kAlphabet[number(0, sizeof kAlphabet - 2)];
    return out;
  };

  TextBuffer buffer;
  Model model;
  for (int round = 0; round < 3000; ++round) {
    const std::string& text = model.Text();
    const size_t choice = number(0, 9);
    if (choice <= 3) {
      // One edit anywhere: a replace, an insert or a delete.
      const size_t begin = number(0, text.size());
      const size_t end = number(begin, std::min(text.size(), begin + 40));
      const std::string inserted = bytes(number(0, choice == 0 ? 200 : 12));
      if (begin == end && inserted.empty()) continue;
      std::string next = text;
      next.replace(begin, end - begin, inserted);
      buffer.Replace({begin, end}, inserted);
      model.Step(std::move(next));
    } else if (choice <= 5) {
      // A run of typed bytes somewhere else than the cursor is one step.
      size_t pos = number(0, text.size());
      if (pos == buffer.Cursor()) pos = (pos + 1) % (text.size() + 1);
      if (pos == buffer.Cursor()) continue;
      buffer.SetCursor(pos);
      const std::string typed = bytes(number(1, 6));
      for (char c : typed) buffer.Type(c);
      std::string next = text;
      next.insert(pos, typed);
      model.Step(std::move(next));
    } else if (choice <= 7) {
      if (model.current == 0) {
        EXPECT_FALSE(buffer.Undo());
        continue;
      }
      ASSERT_TRUE(buffer.Undo());
      --model.current;
    } else {
      if (model.current + 1 == model.history.size()) {
        EXPECT_FALSE(buffer.Redo());
        continue;
      }
      ASSERT_TRUE(buffer.Redo());
      ++model.current;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectSame(buffer, model.Text(), random)) << "round " << round;
  }
  // Everything undone gives the empty text of the load back.
  while (buffer.Undo()) {}
  EXPECT_EQ(buffer.Bytes(), "");
  EXPECT_FALSE(buffer.Modified());
}

}  // namespace
}  // namespace calcport::textbuf
