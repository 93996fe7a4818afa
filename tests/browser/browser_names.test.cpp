// Where the highlight is when the browser opens after a send and after a deletion, and names that
// the 8.3 columns cannot show whole.
#include <gtest/gtest.h>

#include <cstdio>

#include "browser/browser.h"
#include "browser/browser_fixture.h"

namespace calcport::browser {
namespace {

using terminal::Key;

struct Highlight : BrowserTest {
  bool BrowseFrom(std::string_view name) {
    try {
      BrowseFiles(console, kSendMode, name);
      return true;
    } catch (const terminal::ScriptExhausted&) {
      return false;
    }
  }
};

TEST_F(Highlight, OpensOnTheFileJustSent) {
  for (int i = 1; i <= 30; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.txt", i);
    MakeFile(name);
  }
  struct Case {
    const char* name;
    int row;
    const char* shown;
  };
  const Case cases[] = {
      {"f03.txt", 5, "f03      txt"},
      {"f28.txt", 23, "f28      txt"},  // scrolled so that the row below shows what follows
      {"gone.txt", 2, "<PARENT>    "},  // no longer listed: the first entry
      {"", 2, "<PARENT>    "},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(BrowseFrom(c.name));
    EXPECT_EQ(HighlightedRow(), c.row) << c.name;
    EXPECT_EQ(NameOnRow(c.row), c.shown) << c.name;
  }
  // The next file is one key away.
  Later(Key::Down);
  Later(Key::Enter);
  std::string chosen;
  try {
    chosen = BrowseFiles(console, kSendMode, "f03.txt");
  } catch (const terminal::ScriptExhausted&) {
  }
  EXPECT_EQ(chosen, "f04.txt");
}

TEST_F(Highlight, ANoteStandsOnTheBottomRowUntilTheFirstKey) {
  MakeFile("a.txt");
  MakeFile("b.txt");
  try {
    BrowseFiles(console, kSendMode, "a.txt", "Sent 1 variable: \"a\"");
  } catch (const terminal::ScriptExhausted&) {
  }
  EXPECT_EQ(screen.RowTrimmed(25), "Sent 1 variable: \"a\"");
  EXPECT_EQ(HighlightedRow(), 3);
  Later(Key::Down);
  try {
    BrowseFiles(console, kSendMode, "a.txt", "Sent 1 variable: \"a\"");
  } catch (const terminal::ScriptExhausted&) {
  }
  EXPECT_EQ(screen.RowTrimmed(25), "b.txt");
}

TEST_F(Highlight, StaysOnItsRowAfterADeletion) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) MakeFile(name);
  Later(Key::Down);
  Later(Key::Down);
  Later(Key::Down);  // c.txt on row 5
  Later(Key::Del);
  Later("y");
  EXPECT_FALSE(Browse());
  EXPECT_FALSE(fs::exists("c.txt"));
  EXPECT_EQ(HighlightedRow(), 5);
  EXPECT_EQ(NameOnRow(5), "d        txt");
  // The last entry deleted: the highlight moves up to the new last one.
  Later(Key::Down);
  Later(Key::Down);
  Later(Key::Down);
  Later(Key::Del);
  Later("y");
  EXPECT_FALSE(Browse());
  EXPECT_EQ(HighlightedRow(), 4);
  EXPECT_EQ(NameOnRow(4), "b        txt");
}

TEST_F(Highlight, CutNamesAreMarkedAndTheHighlightedOneIsShownWhole) {
  const std::string longest(100, 'n');
  for (const std::string& name :
       {std::string("FILE09880.TXT"), std::string("FILE09881.TXT"), std::string("%.92_"),
        std::string("%..92_"), std::string("%...92_"), std::string("PROG.85P"), longest + ".txt"})
    MakeFile(name);
  EXPECT_FALSE(Browse());
  // Rows in the order of the mode's file kinds, each kind in byte order of its names.
  struct Row {
    const char* columns;  // name, extension and the mark column
    std::string full;     // row 25 with that row highlighted
  };
  const Row rows[] = {
      {"PROG     85P ", "PROG.85P"},      {"%        ..9~", "%...92_"},
      {"%        .92~", "%..92_"},        {"%        92_ ", "%.92_"},
      {"FILE0988 TXT~", "FILE09880.TXT"}, {"FILE0988 TXT~", "FILE09881.TXT"},
      {"nnnnnnnn txt~", std::string(78, 'n') + "~"},
  };
  for (int i = 0; i < 7; ++i) {
    const Row& r = rows[i];
    for (int down = 0; down <= i; ++down) Later(Key::Down);
    EXPECT_FALSE(Browse());
    EXPECT_EQ(screen.RowText(3 + i).substr(0, 13), r.columns) << r.full;
    EXPECT_EQ(screen.RowTrimmed(25), r.full) << r.full;
    EXPECT_EQ(screen.At(13, 3 + i).Foreground(), 15) << "the mark has its row's colour";
    EXPECT_EQ(screen.At(1, 25).Foreground(), 7);
  }
}

}  // namespace
}  // namespace calcport::browser
