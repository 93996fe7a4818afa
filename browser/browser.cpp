// The file browser: the highlight and its scrolling, walking directories, deleting entries.
#include "browser/browser.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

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

// Both confirmations tell whether the user said yes.
bool ConfirmFileDeletion(terminal::Console& console, const std::string& name) {
  TextScreen& screen = console.Screen();
  SetColors(screen, kLightGrey, kBlack);
  screen.Clear();
  SetColors(screen, kLightGrey, kBlue);
  screen.MoveTo(30, 11);
  screen.WriteLine("Delete " + name);
  if (console.ReadKey() != 'y') return false;
  // A file that cannot go keeps its permissions, and the FileError goes to the error window.
  files::ClearAttributesAndDelete(name);
  return true;
}

bool ConfirmDirectoryDeletion(terminal::Console& console, const std::string& name) {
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
  screen.MoveTo(1, 15);
  if (console.ReadKey() != 'y') return false;
  // What could not be removed (a mount point, a locked file) is named in the error window.
  files::DeleteTree(name);
  return true;
}

}  // namespace

std::string BrowseFiles(terminal::Console& console, BrowserMode mode, std::string_view highlight,
                        std::string_view note) {
  TextScreen& screen = console.Screen();
  // The directory left by the last Enter on a directory, to go back to should the new one prove
  // unreadable: the user is then not stuck in it.
  std::optional<std::string> cameFrom;
  std::optional<std::pair<int, int>> keptRow;  // selected and top before a deletion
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
    int selected = 1;
    int top = 0;
    // After a deletion the highlight stays on its row; on opening it finds the named entry.
    if (keptRow) {
      selected = std::max(1, std::min(keptRow->first, count));
      top = std::max(0, std::min(keptRow->second, selected - 1));
      keptRow.reset();
    } else if (!highlight.empty()) {
      for (int j = 1; j <= count; ++j)
        if (listing[static_cast<size_t>(j - 1)].name == highlight) selected = j;
      if (selected > kScrollRows) top = selected - kScrollRows;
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

      previous = selected;
      switch (key) {
        case kUp: selected -= 1; break;
        case kDown: selected += 1; break;
        case kLeft: selected -= 8; break;
        case kRight: selected += 8; break;
        case kPgUp: selected -= kScrollRows; break;
        case kPgDn: selected += kScrollRows; break;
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
      if (selected > top + kScrollRows) {
        top = selected - kScrollRows;
        previous.reset();
      }
      if (key == kEsc) break;
      // An empty listing has nothing to enter or delete.
      if ((key == kEnter || key == kDel) && count > 0) break;
    }

    if (key != kEsc) {
      const DirEntry& entry = listing[selected - 1];
      if (key == kEnter) {
        if (entry.kind == kDirectory) {
          const std::string here = files::CurrentDirectory();
          files::ChangeDirectory(entry.name);
          cameFrom = here;
        } else if (entry.kind != kListedOnly) {
          chosen = entry.name;
          done = true;
        }
      } else if (entry.kind != kDirectory) {
        if (ConfirmFileDeletion(console, entry.name)) keptRow = {selected, top};
      } else if (entry.name != "..") {
        if (ConfirmDirectoryDeletion(console, entry.name)) keptRow = {selected, top};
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
