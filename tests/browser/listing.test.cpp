/*
 * Builds directories of known files, turns them into listings with BuildListing for a browser
 * mode, and compares the names, kinds and order with fixed tables. A second group of tests draws
 * single entries with DrawEntryRow and reads the text back from the screen, and the last tests
 * call the digit and colour helpers directly. The tests that touch files use relative names, so
 * they rely on the fixture's scratch directory being the current one. BuildListing clears the
 * screen as a side effect, so a test that draws has to build its listing first.
 */
#include "browser/listing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "browser_fixture.h"
#include "formats/file_kinds.h"
#include "formats/variable_names.h"
#include "support/utc.h"
#include "platform/files/directory.h"

namespace calcport::browser {
namespace {

// Holds only the name and kind of an entry, so a comparison ignores size, date and attributes,
// which differ from run to run.
struct Listed {
  std::string name;
  int kind;
  bool operator==(const Listed&) const = default;
};

// GoogleTest finds this operator by argument lookup and prints readable entries when two vectors
// differ.
std::ostream& operator<<(std::ostream& out, const Listed& l) {
  return out << "{" << l.name << ", " << l.kind << "}";
}

// Keeps the listing's order, so comparing the result with a vector checks the sorting as well as
// the contents.
std::vector<Listed> Summary(const Listing& listing) {
  std::vector<Listed> out;
  for (const DirEntry& e : listing) out.push_back({e.name, e.kind});
  return out;
}

// The first timespec is the access time, which UTIME_OMIT leaves alone; the second is the
// modification time. A failed ASSERT returns from this helper only, and the calling test goes on.
void SetMtime(const char* name, time_t when) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0) << name;
}

using testing::Utc;

// readme, notes.doc and old.85p.bak are there to be left out: neither mode's expected list has
// them. The last shows that .85p must end the name.
struct Listings : BrowserTest {
  void SetUp() override {
    fs::create_directory("sub");
    fs::create_directory(".hid");
    for (const char* name : {"PROG.85P", "b.txt", "A.TXT", ".t.txt", "x.92p", "y.92_", "z.82_",
                             "g.85g", "n.92@", "readme", "notes.doc", "old.85p.bak"})
      MakeFile(name);
  }
};

TEST_F(Listings, SendModeListsDirectoriesFirstThenPatternByPattern) {
  const Listing listing = BuildListing(screen, kSendMode);
  // The order follows the patterns and not the kind numbers: z.82_ of kind 3 stands before y.92_
  // of kind 2. A.TXT among the .txt files shows that the case of an extension does not matter.
  EXPECT_EQ(Summary(listing), (std::vector<Listed>{
                                  {"..", 4}, {".hid", 4}, {"sub", 4},
                                  {"g.85g", 1}, {"PROG.85P", 1}, {"z.82_", 3}, {"y.92_", 2},
                                  {"n.92@", 2}, {"x.92p", 2},
                                  {".t.txt", 2}, {"A.TXT", 2}, {"b.txt", 2}}));
}

// Whatever a receive writes can be chosen again for Send: every TI-85 file kind, .85S strings
// included, and the packet streams.
TEST_F(BrowserTest, EveryKindOfFileAReceiveWritesIsListedForSend) {
  std::vector<std::string> written = {"v.82_", "v.92_", "group.85G"};
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int type = 0; type < 256; ++type) {
    bool unknown = false;
    const std::string extension = formats::Ti85Extension(static_cast<uint8_t>(type), unknown);
    if (!unknown) written.push_back("v" + extension);
  }
  // Different types may share an extension; a repeated name is not created again.
  for (const std::string& name : written)
    if (!fs::exists(name)) MakeFile(name.c_str());
  const Listing listing = BuildListing(screen, kSendMode);
  for (const std::string& name : written) {
    EXPECT_NE(formats::FileKindOf(name), formats::FileKind::kNone) << name;
    const auto listed = std::find_if(listing.begin(), listing.end(),
                                     [&](const DirEntry& e) { return e.name == name; });
    // This must be an ASSERT: the next check dereferences the iterator, which is not allowed at
    // end().
    ASSERT_NE(listed, listing.end()) << name;
    EXPECT_NE(listed->kind, kListedOnly) << name;
  }
  // Guards the loop above: if strings were reported as unknown they would drop out of the table
  // and the test would pass without them.
  EXPECT_NE(std::find(written.begin(), written.end(), "v.85S"), written.end());
}

TEST_F(Listings, ConvertModeListsTi92AndTextFilesAndGreyPacketStreams) {
  const Listing listing = BuildListing(screen, kConvertMode);
  // Kinds belong to a mode: x.92p is 3 here but 2 for Send. y.92_ gets 6, the kind that
  // EntryColour draws in colour 7.
  EXPECT_EQ(Summary(listing), (std::vector<Listed>{
                                  {"..", 4}, {".hid", 4}, {"sub", 4},
                                  {"x.92p", 3}, {"n.92@", 2},
                                  {".t.txt", 1}, {"A.TXT", 1}, {"b.txt", 1}, {"y.92_", 6}}));
}

TEST_F(Listings, BuildingClearsTheScreenInLightGreyOnBlack) {
  // Fills the screen with another attribute first, so that cells the build fails to clear show up
  // as 0x1F.
  screen.SetAttribute(0x1F);
  screen.Clear();
  BuildListing(screen, kSendMode);
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(screen.At(column, row), (terminal::Cell{' ', 0x07})) << column << "," << row;
}

TEST_F(Listings, TheRootDirectoryHasNoParentEntry) {
  const Listing here = BuildListing(screen, kSendMode);
  ASSERT_FALSE(here.empty());
  EXPECT_EQ(here.front().name, "..");
  files::ChangeDirectory("/");
  for (const DirEntry& e : BuildListing(screen, kSendMode)) {
    EXPECT_NE(e.name, "..");
    EXPECT_NE(e.name, ".");
  }
}

TEST_F(BrowserTest, RowsAreDrawnColumnByColumn) {
  // Held in an optional so that the zone can end before the rows are drawn: the local time has to
  // be settled while the listing is built.
  std::optional<testing::UtcZone> utc(std::in_place);
  // ".." is the scratch directory, whose time the test may set.
  fs::create_directory("inner");
  files::ChangeDirectory("inner");
  MakeFile("PROG.85P", 1234);
  SetMtime("PROG.85P", Utc(1995, 12, 3, 9, 5, 8));
  MakeFile("EMPTY.TXT");
  SetMtime("EMPTY.TXT", Utc(2001, 10, 10, 14, 30, 0));
  MakeFile(".ONE.TXT", 1);
  chmod(".ONE.TXT", 0444);
  SetMtime(".ONE.TXT", Utc(1980, 1, 1, 0, 0, 0));
  fs::create_directory("A_LONG_DIRECTORY.NAME");
  SetMtime("A_LONG_DIRECTORY.NAME", Utc(2107, 12, 31, 23, 59, 58));
  // Comes after inner is created, since adding a directory entry changes the parent's modification
  // time.
  SetMtime("..", Utc(1999, 7, 4, 12, 0, 0));
  const Listing listing = BuildListing(screen, kSendMode);
  utc.reset();
  ASSERT_EQ(listing.size(), 5u);  // .., the directory, PROG.85P, .ONE.TXT, EMPTY.TXT

  struct Case { size_t index; const char* base; const char* extension; const char* row; };
  // The first and last years a packed DOS date can hold, 1980 and 2107, are both here, and the
  // seconds are even because it counts them in twos. Only a size of 0 takes the singular: 1 is
  // still "octets".
  const Case cases[] = {
      {0, "<PARENT>", "   ", "<PARENT>     <REP>    D           0 octet  12:00:00   4/07/1999"},
      {1, "A_LONG_D", "NAM", "A_LONG_D NAM <REP>    D           0 octet  23:59:58  31/12/2107"},
      {2, "PROG    ", "85P", "PROG     85P                   1234 octets  9:05:08   3/12/1995"},
      {3, "        ", "ONE", "         ONE        HR            1 octets  0:00:00   1/01/1980"},
      {4, "EMPTY   ", "TXT", "EMPTY    TXT                      0 octet  14:30:00  10/10/2001"},
  };
  for (const Case& c : cases) {
    screen.SetWindow(1, 1, 80, 25);
    // Needed for each case: the row takes the current foreground, and the row before left it black
    // on black.
    screen.SetForeground(13);
    DrawEntryRow(screen, listing[c.index], c.base, c.extension, 5);
    EXPECT_EQ(screen.RowTrimmed(5), c.row) << listing[c.index].name;
    EXPECT_EQ(screen.RowTrimmed(5).size(), 63u);
    EXPECT_EQ(screen.At(1, 5).Foreground(), 13);
    EXPECT_EQ(screen.At(63, 5).Foreground(), 13);
    EXPECT_EQ(screen.Attribute(), 0x00) << "black on black after the row";
    EXPECT_EQ(screen.CursorColumn(), 1);
    EXPECT_EQ(screen.CursorRow(), 1);
  }
}

TEST_F(BrowserTest, ASizeOfTenDigitsShiftsTheRestOfTheRow) {
  // The packed date counts years from 1980: 15 gives 1995, then month 12 and day 3. The low 16
  // bits are zero, which is midnight. The ten digits are one more than the size column holds, so
  // the row is 64 wide instead of 63.
  DirEntry entry{"BIG.TXT", kSecondClass, 0, (15u << 25) | (12u << 21) | (3u << 16), 2147483647};
  DrawEntryRow(screen, entry, "BIG     ", "TXT", 2);
  EXPECT_EQ(screen.RowTrimmed(2),
            "BIG      TXT              2147483647 octets  0:00:00   3/12/1995");
  EXPECT_EQ(screen.RowTrimmed(2).size(), 64u);
}

// Zero gives an empty string, so a caller that wants to show a 0 has to supply it.
TEST(DigitString, GivesTheDecimalDigitsAndNothingForZero) {
  const std::pair<uint16_t, const char*> cases[] = {
      {0, ""}, {5, "5"}, {10, "10"}, {45, "45"}, {1995, "1995"}, {65535, "65535"}};
  for (const auto& [value, digits] : cases) EXPECT_EQ(DigitString(value), digits) << value;
}

TEST(EntryColour, SetsTheColourOfTheKindAndLeavesItForUnknownKinds) {
  terminal::TextScreen screen;
  const std::pair<uint8_t, uint8_t> cases[] = {{1, 9}, {2, 10}, {3, 12}, {4, 13}, {6, 7}};
  for (const auto& [kind, colour] : cases) {
    screen.SetForeground(0);
    EntryColour(screen, kind);
    EXPECT_EQ(screen.Attribute() & 0x0F, colour) << int(kind);
  }
  // Colour 3 is none of the colours in the table above, so any change made for an unknown kind
  // would be seen.
  for (uint8_t kind : {uint8_t{0}, uint8_t{5}, uint8_t{7}}) {
    screen.SetForeground(3);
    EntryColour(screen, kind);
    EXPECT_EQ(screen.Attribute() & 0x0F, 3) << int(kind);
  }
}

}  // namespace
}  // namespace calcport::browser
