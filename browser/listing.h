// The browser's directory listing: which names are listed in each mode, and how a row looks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browser.h"
#include "platform/terminal/text_screen.h"
#include "screen/text_ops.h"

namespace calcport::browser {

// What a listed name is, which sets its colour and what Enter does with it.
enum EntryKind : uint8_t {
  kFirstClass = 1,    // selectable file, light blue
  kSecondClass = 2,   // selectable file, light green
  kThirdClass = 3,    // selectable file, light red
  kDirectory = 4,     // a subdirectory or "..", light magenta
  kListedOnly = 6,    // shown in grey, cannot be chosen
};

struct DirEntry {
  std::string name;        // as the directory search returns it
  EntryKind kind = kListedOnly;
  uint8_t attributes = 0;  // DOS attribute bits
  uint32_t time = 0;       // DOS packed date and time
  int64_t size = 0;        // bytes, however large: a file of 2 GiB or more shows its real size
};

// Entry j of the Part's numbering is listing[j - 1]; count is listing.size().
using Listing = std::vector<DirEntry>;

// A listing never holds more entries than this; the names past it in a larger directory are not
// shown (the file system is not changed by that).
inline constexpr size_t kMaxEntries = 65535;

struct ListedPattern {
  const char* pattern;
  EntryKind kind;
};
// The file kinds of a mode, in listing order.
std::vector<ListedPattern> PatternsOf(BrowserMode mode);

// Clears the screen (light grey on black) and lists the current directory: its subdirectories
// first ("." never, ".." except at "/"), then the regular files pattern by pattern, each part in
// byte order of the names. Throws os::FileError, naming the directory by its path, when it
// cannot be read.
Listing BuildListing(terminal::TextScreen& screen, BrowserMode mode);

// Sets the text colour of a row of this kind; an unknown kind leaves the colour as it is.
void EntryColour(terminal::TextScreen& screen, uint8_t kind);

// Draws one row at column 1 of screen row `row` in the colour set before; then colours black on
// black and the cursor at (1,1). `base` and `extension` are the 8 and 3 columns shown.
void DrawEntryRow(terminal::TextScreen& screen, const DirEntry& entry, std::string_view base,
                  std::string_view extension, int row);

// Whether the 8 and 3 columns that SplitName83 gives leave something of the name out: a longer
// base or extension, or a dot with nothing behind it ("%." would read like "%").
bool NameIsCut(std::string_view name);

// The column of a row that marks a cut name with "~", just behind the extension, so that two
// rows never look the same without a sign.
inline constexpr int kCutMarkColumn = 13;

// Draws entry j (1-based) of the listing on screen row j - top + 1: "<PARENT>" for "..", else
// the name as SplitName83 cuts it, marked when it is cut; white when j is the selected entry,
// else its kind's colour. A number outside the listing draws nothing.
void DrawListedEntry(terminal::TextScreen& screen, const Listing& listing, int j, int selected,
                     int top);

// The whole browser screen but for row 25: the header with the current directory, and entries
// top + 1 to top + 23 on rows 2 to 24, the rows past the end of the listing blanked.
void DrawPage(terminal::TextScreen& screen, const Listing& listing, int selected, int top);

// Row 25: the name of the selected entry in full, light grey; a name wider than the row ends in
// "~". Empty when nothing is listed. Colours black on black and the cursor at (1,1) after.
void DrawFullName(terminal::TextScreen& screen, const Listing& listing, int selected);
// Row 25 with a line of text in its place, cut the same way.
void DrawNote(terminal::TextScreen& screen, std::string_view text);

// The decimal digits of v, the empty string for 0.
std::string DigitString(uint16_t v);

}  // namespace calcport::browser
