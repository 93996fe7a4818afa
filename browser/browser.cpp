// The file browser: the highlight and its scrolling, walking directories, deleting entries.
#include "browser/browser.h"

#include <algorithm>
#include <optional>
#include <string>

#include "browser/listing.h"
#include "platform/files/directory.h"
#include "platform/os/errors.h"
#include "platform/terminal/keys.h"
#include "screen/text_ops.h"

namespace calcport::browser {

using namespace screen;
using terminal::TextScreen;

namespace {

namespace ascii = terminal::ascii;
namespace scan = terminal::scan;
constexpr uint8_t kEnter = ascii::Enter, kEsc = ascii::Esc, kDel = scan::Del;
constexpr uint8_t kUp = scan::Up, kDown = scan::Down, kLeft = scan::Left, kRight = scan::Right,
                  kPgUp = scan::PgUp, kPgDn = scan::PgDn, kHome = scan::Home, kEnd = scan::End;

// Scrolling keeps the highlight within the first 22 list rows, so the row below it shows what
// comes next.
constexpr int kScrollRows = 22;

// On a terminal of 24 rows the browser gives up row 24, the last list row, so that row 25 with
// the full name stays in sight; the highlight then keeps within the first 21 list rows, so that
// the row below it still shows.
constexpr int kSpareRow = 24;

class SpareRowScope {
 public:
  SpareRowScope(terminal::Console& console, int row)
      : console_(console), before_(console.SpareRow()) {
    console.SetSpareRow(row);
  }
  ~SpareRowScope() { console_.SetSpareRow(before_); }
  SpareRowScope(const SpareRowScope&) = delete;
  SpareRowScope& operator=(const SpareRowScope&) = delete;

 private:
  terminal::Console& console_;
  int before_;
};

int ScrollRows(const terminal::Console& console) {
  return console.Folded() ? kScrollRows - 1 : kScrollRows;
}

// Beside each question: only "y" says yes, any other key says no.
constexpr std::string_view kKeysAsked = " (y/n)";

// "and the 3 entries in it?", "and the 1 entry in it?", "It is empty."; "3 or more" where a part
// of the tree could not be read.
std::string WhatGoesWith(const std::string& name) {
  const files::TreeCount count = files::CountTree(name);
  if (count.entries == 0 && count.complete) return "It is empty.";
  const bool one = count.entries == 1 && count.complete;
  return "and the " + std::to_string(count.entries) + (count.complete ? "" : " or more") +
         (one ? " entry" : " entries") + " in it?";
}

// Both confirmations delete on "y" alone.
void ConfirmFileDeletion(terminal::Console& console, const std::string& name) {
  TextScreen& screen = console.Screen();
  SetColors(screen, kLightGrey, kBlack);
  screen.Clear();
  SetColors(screen, kLightGrey, kBlue);
  screen.MoveTo(30, 11);
  screen.WriteLine("Delete " + name + std::string(kKeysAsked));
  if (console.ReadKey() != 'y') return;
  // A file that cannot go keeps its permissions, and the FileError goes to the error window.
  files::ClearAttributesAndDelete(name);
}

void ConfirmDirectoryDeletion(terminal::Console& console, const std::string& name) {
  TextScreen& screen = console.Screen();
  SetColors(screen, kLightGrey, kBlack);
  screen.Clear();
  screen.MoveTo(28, 10);
  SetColors(screen, kLightGrey, kBlue);
  screen.WriteLine("Do you want really delete this directory");
  screen.MoveTo(28, 11);
  std::string shown = name.substr(0, 11);
  shown.resize(11, ' ');
  screen.WriteLine(std::string(19, ' ') + shown);
  // The question goes on below the name: what goes with the directory.
  screen.MoveTo(28, 12);
  screen.WriteLine(WhatGoesWith(name) + std::string(kKeysAsked));
  screen.MoveTo(1, 15);
  if (console.ReadKey() != 'y') return;
  // What could not be removed (a mount point, a locked file) is named in the error window.
  files::DeleteTree(name);
}

// Why Enter on a grey entry chose nothing: Convert lists the packet streams, its own output and
// what a TI-92 receive writes, but a packet stream goes to the calculator as it is.
std::string GreyEntryNote(const std::string& name) {
  return name + " is a packet stream, sent as it is (F1); it is not converted";
}

}  // namespace

std::string BrowseFiles(terminal::Console& console, BrowserMode mode, std::string_view highlight,
                        std::string_view note) {
  TextScreen& screen = console.Screen();
  const SpareRowScope spare(console, kSpareRow);
  // The directory left by the last Enter on a directory, to go back to should the new one prove
  // unreadable: the user is then not stuck in it.
  std::optional<std::string> cameFrom;
  // Where the highlight was when the listing is built again in the same directory (after a
  // deletion, a cancelled one, or Enter on a grey entry): on the same entry when it is still
  // there, else on the same row.
  struct KeptPlace {
    std::string name;
    int selected;
    int top;
  };
  std::optional<KeptPlace> kept;
  // Row 25 after Enter on a grey entry: why nothing was chosen.
  std::string refusal;
  for (;;) {
    Listing listing;
    try {
      listing = BuildListing(screen, mode);
    } catch (const os::FileError&) {
      if (cameFrom) files::TryChangeDirectory(*cameFrom);
      throw;
    }
    cameFrom.reset();
    const int count = static_cast<int>(listing.size());
    int scrollRows = ScrollRows(console);
    int selected = 1;
    int top = 0;
    // Built again in place, the highlight stays where it was; on opening it finds the named
    // entry.
    if (kept) {
      selected = std::max(1, std::min(kept->selected, count));
      for (int j = 1; j <= count; ++j)
        if (listing[static_cast<size_t>(j - 1)].name == kept->name) selected = j;
      top = std::max(0, std::min(kept->top, selected - 1));
      if (selected > top + scrollRows) top = selected - scrollRows;
      kept.reset();
    } else if (!highlight.empty()) {
      for (int j = 1; j <= count; ++j)
        if (listing[static_cast<size_t>(j - 1)].name == highlight) selected = j;
      if (selected > scrollRows) top = selected - scrollRows;
    }
    highlight = {};
    std::optional<int> previous;  // none asks for a full redraw
    std::string chosen;
    bool done = false;
    uint8_t key = 0;

    for (;;) {
      if (!previous) {
        DrawPage(screen, listing, selected, top);
      } else {
        DrawListedEntry(screen, listing, *previous, selected, top);
        DrawListedEntry(screen, listing, selected, selected, top);
      }
      if (note.empty())
        DrawFullName(screen, listing, selected);
      else
        DrawNote(screen, note);
      SetColors(screen, kBlack, kBlack);
      key = console.ReadKey();
      note = {};
      // The terminal may have changed its size while the key was awaited.
      scrollRows = ScrollRows(console);

      previous = selected;
      switch (key) {
        case kUp: selected -= 1; break;
        case kDown: selected += 1; break;
        case kLeft: selected -= 8; break;
        case kRight: selected += 8; break;
        case kPgUp: selected -= scrollRows; break;
        case kPgDn: selected += scrollRows; break;
        case kHome: selected = 1; break;
        case kEnd: selected = count; break;
        default: break;
      }
      if (selected < 1) selected = 1;
      if (selected <= top) {
        top = selected - 1;
        previous.reset();
      }
      if (selected > count) selected = count;
      if (selected > top + scrollRows) {
        top = selected - scrollRows;
        previous.reset();
      }
      if (key == kEsc) break;
      // An empty listing has nothing to enter or delete.
      if ((key == kEnter || key == kDel) && count > 0) break;
    }

    if (key != kEsc) {
      const DirEntry& entry = listing[selected - 1];
      // Whatever Enter or Del does here but entering a directory, the listing comes back with
      // the highlight where it was: a cancelled deletion must not move it onto another entry.
      kept = KeptPlace{entry.name, selected, top};
      if (key == kEnter) {
        if (entry.kind == kDirectory) {
          kept.reset();
          const std::string here = files::CurrentDirectory();
          files::ChangeDirectory(entry.name);
          cameFrom = here;
        } else if (entry.kind != kListedOnly) {
          chosen = entry.name;
          done = true;
        } else {
          refusal = GreyEntryNote(entry.name);
          note = refusal;
        }
      } else if (entry.kind != kDirectory) {
        ConfirmFileDeletion(console, entry.name);
      } else if (entry.name != "..") {
        ConfirmDirectoryDeletion(console, entry.name);
      }
    } else {
      done = true;
    }
    listing.clear();
    console.DropPendingKeys();
    if (done) return chosen;
  }
}

}  // namespace calcport::browser
