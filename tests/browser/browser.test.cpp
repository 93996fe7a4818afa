/*
 * Drives the file browser from scripted keys in a real scratch directory, then reads the result
 * from the text screen, the current directory and the disk. A test queues its keys, calls Browse,
 * and looks at what the browser had drawn when it stopped. Browse gives true when the user chose a
 * file or left with Esc, and false when the keys ran out with the browser still waiting, which is
 * how a half-finished state is caught for inspection. A new Browse call starts on the first entry,
 * while the directory and the files carry over from one call to the next within a test.
 */
#include "browser/browser.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "browser_fixture.h"
#include "platform/files/directory.h"
#include "platform/os/errors.h"
#include "support/screen_text.h"

namespace calcport::browser {
namespace {

using terminal::Key;

// A directory of `count` entries: ".." and the files f01.txt, f02.txt, ...
void MakeEntries(int count) {
  // The loop starts at 1 because ".." already counts as an entry: a count of 30 makes f01.txt to
  // f29.txt, and file number n is entry n + 1.
  for (int i = 1; i < count; ++i) {
    char name[16];
    // Two digits keep the alphabetical order equal to the numeric one and match the two characters
    // EntryOnRow reads back, so count must not exceed 100.
    std::snprintf(name, sizeof name, "f%02d.txt", i);
    MakeFile(name);
  }
}

// The entry number shown on a row of a MakeEntries directory.
int EntryOnRow(const terminal::TextScreen& screen, int row) {
  const std::string text = screen.RowText(row);
  if (text.starts_with("<PARENT>")) return 1;
  // A blank row, like any other name not starting with "f", counts as 0, the value Range uses for
  // its blanks.
  if (text[0] != 'f') return 0;
  // "f08" gives 8 + 1 = 9, since "<PARENT>" is entry 1.
  return std::stoi(text.substr(1, 2)) + 1;
}

// Turns the screen back into entry numbers, so that a test can compare scroll position and
// highlight with plain integers. It relies on a directory filled by MakeEntries.
struct Scrolling : BrowserTest {
  // The entries shown on rows 2 to 24 (0 for a blank row) and the highlighted one.
  std::vector<int> Visible() const {
    std::vector<int> entries;
    for (int row = 2; row <= 24; ++row) entries.push_back(EntryOnRow(screen, row));
    return entries;
  }
  // The expected value for Visible: entries first to last, then zeros for blank rows. The total
  // must be 23 to match rows 2 to 24, as in Range(9, 30, 1) with 22 entries and one blank.
  std::vector<int> Range(int first, int last, int blanks = 0) const {
    std::vector<int> entries;
    for (int e = first; e <= last; ++e) entries.push_back(e);
    entries.insert(entries.end(), blanks, 0);
    return entries;
  }
  // The entry is read from the name on the highlighted row, so it stays right however far the list
  // has scrolled.
  int Selected() const { return EntryOnRow(screen, HighlightedRow()); }
};

// Scrolling down puts the highlight on row 23, not on row 24. With 30 entries the top becomes 30 -
// 21 = 9, and row 24 is left blank after End.
TEST_F(Scrolling, EndAndHomeScrollTheThirtyEntryList) {
  MakeEntries(30);
  terminal.PushKey(Key::End);
  EXPECT_FALSE(Browse());
  EXPECT_EQ(Visible(), Range(9, 30, 1));
  EXPECT_EQ(HighlightedRow(), 23);
  EXPECT_EQ(Selected(), 30);
  EXPECT_EQ(screen.RowText(24), std::string(80, ' '));

  // End first scrolls the list away, so Home has to bring back the top as well as the highlight.
  terminal.PushKey(Key::End);
  terminal.PushKey(Key::Home);
  EXPECT_FALSE(Browse());
  EXPECT_EQ(Visible(), Range(1, 23));
  EXPECT_EQ(HighlightedRow(), 2);
}

// A page is 22 entries, one less than the 23 rows. From entry 1 the highlight goes to 23, which
// would stand on row 24, so the list moves up by one to keep it on row 23.
TEST_F(Scrolling, PageDownFromTheFirstOfAHundredScrollsByOne) {
  MakeEntries(100);
  terminal.PushKey(Key::PgDn);
  EXPECT_FALSE(Browse());
  EXPECT_EQ(Visible(), Range(2, 24));
  EXPECT_EQ(Selected(), 23);
  EXPECT_EQ(HighlightedRow(), 23);
  // Starting again from entry 1, the second PgDn leaves 24 to 45 on rows 2 to 23. PgUp then lands
  // on 23, just above the top, so the list scrolls just far enough to show it on row 2.
  terminal.PushKey(Key::PgDn);
  terminal.PushKey(Key::PgDn);
  terminal.PushKey(Key::PgUp);
  EXPECT_FALSE(Browse());
  EXPECT_EQ(Selected(), 23);  // 23, 45, then back up: 23 becomes the first row
  EXPECT_EQ(HighlightedRow(), 2);
  EXPECT_EQ(Visible(), Range(23, 45));
}

TEST_F(Scrolling, MovesAreClampedAtBothEnds) {
  MakeEntries(25);
  struct Case { std::vector<Key> keys; int selected; };
  // Nineteen Downs from entry 1 reach entry 20. Right moves 8 entries, so the next step would be
  // 28 and is held at 25.
  const std::vector<Key> toTwenty(19, Key::Down);
  std::vector<Key> rightFromTwenty = toTwenty;
  rightFromTwenty.push_back(Key::Right);
  const Case cases[] = {
      {rightFromTwenty, 25},
      {{Key::Down, Key::Down, Key::Left}, 1},
      {{Key::Up}, 1},
      {{Key::End, Key::Down}, 25},
      {{Key::Home, Key::PgUp}, 1},
      {{Key::PgDn, Key::PgDn}, 25},
      {{Key::Right, Key::Right, Key::Left}, 9},
  };
  // The cases share one directory but not a position: every Browse call begins at entry 1. For
  // example, Right, Right, Left goes 1, 9, 17, 9.
  for (const Case& c : cases) {
    for (Key k : c.keys) terminal.PushKey(k);
    EXPECT_FALSE(Browse());
    EXPECT_EQ(Selected(), c.selected) << c.keys.size() << " keys";
  }
}

TEST_F(Scrolling, LettersWithTheCodesOfCursorKeysMoveLikeThem) {
  MakeEntries(30);
  struct Case { const char* letters; int selected; };
  // The steps are those of the cursor keys, clamping included: "QQI" goes from 1 to 23, is held at
  // 30 instead of 45, and comes back 22 to 8.
  const Case cases[] = {
      {"P", 2}, {"PH", 1}, {"M", 9}, {"MK", 1}, {"Q", 23}, {"QQI", 8}, {"O", 30}, {"OG", 1},
      {"p", 1}, {"o", 1},  // lower case letters are no keys here
  };
  for (const Case& c : cases) {
    terminal.Type(c.letters);
    EXPECT_FALSE(Browse());
    EXPECT_EQ(Selected(), c.selected) << c.letters;
  }
}

TEST_F(Scrolling, OnlyTwoRowsAreDrawnWhenOnlyTheHighlightMoves) {
  MakeEntries(30);
  // A mark inside row 10 after the first drawing shows whether that row was drawn again.
  bool marked = false;
  // The hook runs before a key is handed over, so the first call comes after the list has been
  // drawn. Marking just once matters: a mark put back before the second Down would hide a redraw
  // caused by the first.
  terminal.beforeKey = [&](const terminal::KeyEvent&) {
    if (!marked) screen.Put(5, 10, terminal::Cell{'#', 0x07});
    marked = true;
  };
  terminal.PushKey(Key::Down);
  terminal.PushKey(Key::Down);
  EXPECT_FALSE(Browse());
  EXPECT_EQ(screen.At(5, 10).ch, '#');
  EXPECT_EQ(HighlightedRow(), 4);
  EXPECT_EQ(screen.At(1, 3).Foreground(), 10) << "the row left behind gets its kind's colour";

  // The hook holds the flag by reference, so clearing it here lets the next Browse place a new
  // mark. End then moves the top from 1 to 9, and drawing row 10 again must wipe the mark out.
  marked = false;
  terminal.PushKey(Key::End);  // scrolls: every row is drawn again
  EXPECT_FALSE(Browse());
  EXPECT_NE(screen.At(5, 10).ch, '#');
}

struct Browsing : BrowserTest {};

TEST_F(Browsing, HeaderShowsTheCurrentDirectoryAndRowsTheirKindsColours) {
  fs::create_directory("sub");
  MakeFile("PROG.85P");
  MakeFile("x.82_");
  MakeFile("y.92_");
  MakeFile("z.txt");
  EXPECT_FALSE(Browse(kSendMode));
  const std::string here = files::CurrentDirectory();
  // The prompt takes 24 columns and 26 blanks follow, so the path field starts at column 51 and
  // fills the remaining 30 of the row.
  EXPECT_EQ(screen.RowTrimmed(1),
            "[ENTER] to select a file" + std::string(26, ' ') + testing::PathInField(here, 30));
  EXPECT_EQ(screen.At(1, 1).Foreground(), 7);
  EXPECT_EQ(screen.At(51, 1).Foreground(), 15);
  struct Row { const char* name; int colour; };
  const Row send[] = {{"<PARENT>    ", 15}, {"sub         ", 13}, {"PROG     85P", 9},
                      {"x        82_", 12}, {"y        92_", 10}, {"z        txt", 10}};
  // The whole attribute byte is compared over columns 1 to 63, so a coloured background or a gap
  // between the fields of a row would fail too.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(NameOnRow(i + 2), send[i].name);
    for (int column = 1; column <= 63; ++column)
      ASSERT_EQ(screen.At(column, i + 2).attr, send[i].colour) << send[i].name << " " << column;
  }
  EXPECT_EQ(screen.RowTrimmed(8), "");

  // The same directory lists differently for Convert: PROG.85P and x.82_ are left out, z.txt comes
  // before y.92_, and the packet stream is grey.
  EXPECT_FALSE(Browse(kConvertMode));
  const Row convert[] = {{"<PARENT>    ", 15}, {"sub         ", 13}, {"z        txt", 9},
                         {"y        92_", 7}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(NameOnRow(i + 2), convert[i].name);
    EXPECT_EQ(screen.At(1, i + 2).Foreground(), convert[i].colour) << convert[i].name;
  }
  EXPECT_EQ(screen.RowTrimmed(6), "");
}

TEST_F(Browsing, ALongPathShowsItsEndInTheHeader) {
  const std::string deep = "a-rather-long-directory-name/and-one-more-level";
  fs::create_directories(deep);
  files::ChangeDirectory(deep);
  EXPECT_FALSE(Browse());
  const std::string here = files::CurrentDirectory();
  // Three dots and the last 27 characters fill the 30 columns of the field exactly.
  EXPECT_EQ(screen.RowText(1).substr(50), "..." + here.substr(here.size() - 27));
  EXPECT_EQ(screen.RowText(2).substr(0, 8), "<PARENT>");
}

// Keys given with Later outlast the Enter that opens a directory, unlike keys typed ahead, so one
// script can walk through several listings. The chosen name carries no directory because the
// browser has made that directory the current one.
TEST_F(Browsing, WalksIntoADirectoryAndReturnsTheBareNameOfTheChosenFile) {
  fs::create_directory("sub");
  MakeFile("sub/PROG.85P");
  MakeFile("top.txt");
  Later(Key::Down);   // "sub"
  Later("\r");
  Later(Key::Down);   // PROG.85P below "<PARENT>"
  Later("\r");
  std::string chosen;
  ASSERT_TRUE(Browse(kSendMode, chosen));
  EXPECT_EQ(chosen, "PROG.85P");
  EXPECT_EQ(files::CurrentDirectory(), fs::canonical(scratch.Path() / "sub").string());

  Later("\r");  // "<PARENT>": back up, the first entry selected
  EXPECT_FALSE(Browse());
  EXPECT_EQ(files::CurrentDirectory(), fs::canonical(scratch.Path()).string());
  EXPECT_EQ(HighlightedRow(), 2);
  EXPECT_EQ(NameOnRow(3), "sub         ");

  // Esc also ends Browse with true. It differs from a choice in that the name chosen before is
  // cleared.
  terminal.Type("\x1b");
  ASSERT_TRUE(Browse(kSendMode, chosen));
  EXPECT_EQ(chosen, "");
}

TEST_F(Browsing, EnterOnAGreyEntryBuildsTheListingAgainAndKeepsTheHighlightThere) {
  // In Convert mode this makes 33 entries, with a.txt ahead of the streams. End therefore scrolls,
  // and a listing built again without restoring the position would put the highlight back on row
  // 2, on "<PARENT>".
  MakeFile("a.txt");
  MakeFile("s.92_");
  for (int i = 0; i < 30; ++i) MakeFile("t" + std::to_string(100 + i) + ".92_");
  // End lands on the last packet stream, which Convert cannot take; a second Enter there must
  // not leave the directory.
  Later(Key::End);
  Later("\r");
  EXPECT_FALSE(Browse(kConvertMode));
  EXPECT_EQ(HighlightedRow(), 23);
  EXPECT_EQ(NameOnRow(23), "t129     92_");
  EXPECT_EQ(screen.At(1, 22).Foreground(), 7);
  EXPECT_EQ(screen.RowTrimmed(25),
            "t129.92_ is a packet stream, sent as it is (F1); it is not converted");
  // A second Enter stays too, and the next key puts the highlighted name back on row 25.
  Later(Key::End);
  Later("\r\r");
  Later(Key::Up);
  EXPECT_FALSE(Browse(kConvertMode));
  EXPECT_EQ(HighlightedRow(), 22);
  EXPECT_EQ(screen.RowTrimmed(25), "t128.92_");
  EXPECT_EQ(files::CurrentDirectory(), fs::canonical(scratch.Path()).string());

  // Two Downs reach s.92_, the first grey entry. Enter keeps the browser open there, so it is the
  // Esc that ends the call.
  Later("PP\r\x1b");
  std::string chosen = "unchanged";
  ASSERT_TRUE(Browse(kConvertMode, chosen));
  EXPECT_EQ(chosen, "");
}

TEST_F(Browsing, KeysPendingAfterAnEnterAreDropped) {
  fs::create_directory("sub");
  MakeFile("sub/a.txt");
  MakeFile("sub/b.txt");
  terminal.PushKey(Key::Down);
  // "sub" has three entries, so had the two letters been kept as Downs, the highlight would stand
  // on row 4 instead of row 2.
  terminal.Type("\rPP");  // typed ahead: dropped with the listing
  EXPECT_FALSE(Browse());
  EXPECT_EQ(files::CurrentDirectory(), fs::canonical(scratch.Path() / "sub").string());
  EXPECT_EQ(HighlightedRow(), 2);
}

TEST_F(Browsing, AKeyPendingBeforeTheBrowserOpensIsItsFirstKey) {
  MakeFile("a.txt");
  terminal.Type("P\r");
  std::string chosen;
  ASSERT_TRUE(Browse(kSendMode, chosen));
  EXPECT_EQ(chosen, "a.txt");
}

TEST_F(Browsing, ADirectoryThatCannotBeEnteredThrowsAndTheDirectoryStays) {
  fs::create_directory("vanishing");
  // The directory goes away between the drawing of the list and the Enter, so the browser still
  // shows an entry that can no longer be entered.
  terminal.beforeKey = [](const terminal::KeyEvent& event) {
    if (event.key == Key::Enter) fs::remove("vanishing");
  };
  Later(Key::Down);
  Later("\r");
  try {
    Browse();
    FAIL() << "no exception";
  } catch (const os::FileError& error) {
    EXPECT_EQ(error.Path(), "vanishing");
  }
  EXPECT_EQ(files::CurrentDirectory(), fs::canonical(scratch.Path()).string());
}

struct Deleting : BrowserTest {};

TEST_F(Deleting, OnlyLowerCaseYDeletesAFileReadOnlyOrNot) {
  MakeFile("a.txt");
  MakeFile("b.txt");
  // Without write permission for its owner, the file shows that a read-only one is deleted after
  // the same single question.
  chmod("b.txt", 0444);

  Later(Key::Down);
  Later(Key::Down);
  Later(Key::Del);
  // The script ends while the question waits for its answer, which leaves the question on the
  // screen to be read. The empty row 2 shows that the list has been cleared away.
  EXPECT_FALSE(Browse());
  EXPECT_EQ(screen.RowTrimmed(11), std::string(29, ' ') + "Delete b.txt (y/n)");
  EXPECT_EQ(screen.At(30, 11).attr, 0x17);
  EXPECT_EQ(screen.RowTrimmed(2), "");

  // Esc is an answer here and does not leave the browser: Browse still gives false, as the browser
  // waits for another key afterwards.
  for (const char* answer : {"Y", "\x1b", "n"}) {
    Later(Key::Down);
    Later(Key::Down);
    Later(Key::Del);
    Later(answer);
    EXPECT_FALSE(Browse());
    EXPECT_TRUE(fs::exists("b.txt")) << answer;
    // Built afresh, the listing keeps the highlight on the entry: a Down and a Del now must not
    // reach the entry below it.
    EXPECT_EQ(HighlightedRow(), 4) << answer;
    EXPECT_EQ(NameOnRow(4), "b        txt") << answer;
  }

  Later(Key::Down);
  Later(Key::Down);
  Later(Key::Del);
  Later("y");
  EXPECT_FALSE(Browse());
  EXPECT_FALSE(fs::exists("b.txt"));
  EXPECT_TRUE(fs::exists("a.txt"));
  EXPECT_EQ(NameOnRow(3), "a        txt");
  EXPECT_EQ(screen.RowTrimmed(4), "");

  terminal.Type("PS");  // "S" has the code of Del
  EXPECT_FALSE(Browse());
  EXPECT_EQ(screen.RowTrimmed(11), std::string(29, ' ') + "Delete a.txt (y/n)");
}

TEST_F(Deleting, ALinkIsRemovedAndItsTargetKeepsItsPermissions) {
  fs::create_directory("target");
  MakeFile("target/kept.txt", 2);
  chmod("target/kept.txt", 0444);
  ASSERT_TRUE(files::TryChangeDirectory("target"));
  fs::create_directory("inner");
  ASSERT_TRUE(files::TryChangeDirectory("inner"));
  // The target lies outside the listed directory, so the link is the sole entry after "<PARENT>"
  // and one Down is sure to reach it.
  fs::create_symlink(fs::absolute("../kept.txt"), "link.txt");
  Later(Key::Down);  // "link.txt", after "<PARENT>"
  Later(Key::Del);
  Later("y");
  EXPECT_FALSE(Browse());
  // symlink_status looks at the link itself. A plain exists follows it and would also say false
  // for a link left behind with its target gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status("link.txt")));
  EXPECT_EQ(fs::file_size("../kept.txt"), 2u);
  // chmod follows links, so making the entry writable before removing it would have changed the
  // target's permissions.
  EXPECT_EQ(fs::status("../kept.txt").permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(Deleting, ADirectoryGoesWithEverythingInItButNotWhatItsLinksPointTo) {
  fs::create_directories("outside/data");
  MakeFile("outside/data/keep.85p", 4);
  fs::create_directories("doomed/inner/deeper");
  MakeFile("doomed/one.txt", 1);
  MakeFile("doomed/inner/deeper/two.92p", 2);
  chmod("doomed/inner/deeper/two.92p", 0444);
  // The link leads to a directory with a file in it. Following it would raise the count in the
  // question and delete keep.85p.
  fs::create_symlink(fs::absolute("outside/data"), "doomed/inner/link");

  Later(Key::Down);  // "doomed", before "outside"
  Later(Key::Del);
  EXPECT_FALSE(Browse());
  EXPECT_EQ(screen.RowTrimmed(10), std::string(27, ' ') + "Do you want really delete this directory");
  EXPECT_EQ(screen.RowTrimmed(11), std::string(27 + 19, ' ') + "doomed");
  // The name field is 11 columns wide, so "doomed" is followed by five blanks.
  EXPECT_EQ(screen.RowText(11).substr(27 + 19, 11), "doomed     ");
  EXPECT_EQ(screen.At(28, 10).attr, 0x17);
  // Five entries go with it: one.txt, inner, inner/deeper and its file, and the link itself.
  EXPECT_EQ(screen.RowTrimmed(12), std::string(27, ' ') + "and the 5 entries in it? (y/n)");

  Later(Key::Down);
  Later(Key::Del);
  Later("Y");
  EXPECT_FALSE(Browse());
  EXPECT_TRUE(fs::exists("doomed/one.txt"));

  Later(Key::Down);
  Later(Key::Del);
  Later("y");
  EXPECT_FALSE(Browse());
  EXPECT_FALSE(fs::exists(fs::symlink_status("doomed")));
  EXPECT_EQ(fs::file_size("outside/data/keep.85p"), 4u);
  EXPECT_EQ(NameOnRow(3), "outside     ");
}

TEST_F(Deleting, TheDirectoryQuestionSaysWhatGoesWithIt) {
  fs::create_directories("a-empty");
  fs::create_directories("b-one");
  MakeFile("b-one/only.txt");
  struct Case { int downs; const char* said; };
  // The number of Downs selects the directory: 1 for a-empty on row 3, 2 for b-one on row 4. Each
  // case first declines, to check that nothing is lost, then asks again and leaves the question
  // open so that row 12 can be read.
  for (const Case& c : {Case{1, "It is empty. (y/n)"}, Case{2, "and the 1 entry in it? (y/n)"}}) {
    for (int i = 0; i < c.downs; ++i) Later(Key::Down);
    Later(Key::Del);
    Later("n");
    EXPECT_FALSE(Browse());
    EXPECT_EQ(HighlightedRow(), 2 + c.downs) << "the highlight stays on the directory kept";
    EXPECT_TRUE(fs::exists("b-one/only.txt"));
    for (int i = 0; i < c.downs; ++i) Later(Key::Down);
    Later(Key::Del);
    EXPECT_FALSE(Browse());
    EXPECT_EQ(screen.RowTrimmed(12), std::string(27, ' ') + c.said);
  }
}

TEST_F(Deleting, DelOnTheParentEntryDoesNothing) {
  MakeFile("a.txt");
  Later(Key::Del);
  // With no question open, "y" is just a key without effect. The header still on row 1 shows that
  // the list was never replaced.
  Later("y");
  EXPECT_FALSE(Browse());
  EXPECT_EQ(screen.RowTrimmed(1).substr(0, 24), "[ENTER] to select a file");
  EXPECT_EQ(HighlightedRow(), 2);
  EXPECT_TRUE(fs::exists("a.txt"));
  EXPECT_TRUE(fs::exists(scratch.Path()));
}

}  // namespace
}  // namespace calcport::browser
