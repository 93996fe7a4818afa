// Building the browser's listing from directory searches, and drawing its rows.
#include "browser/listing.h"

#include <algorithm>
#include <string>
#include <utility>

#include "formats/file_kinds.h"
#include "platform/files/directory.h"
#include "platform/os/errors.h"
#include "screen/text_ops.h"

namespace calcport::browser {

using namespace screen;
using terminal::TextScreen;

namespace {

// Normal files plus hidden and system ones; directories are listed by their own search.
constexpr uint8_t kFileMask = files::kHidden | files::kSystem | files::kArchive;

DirEntry EntryOf(files::SearchRecord&& record, EntryKind kind) {
  return DirEntry{std::move(record.name), kind, record.attributes, record.time, record.size};
}

// Rows 2 to 24 show entries top + 1 to top + 23.
constexpr int kListRows = 23;
// The current directory is shown from column 51 to the end of the header row.
constexpr size_t kPathColumns = 30;

void DrawHeader(TextScreen& screen) {
  WriteAt(screen, kLightGrey, kBlack, 1, 1, "[ENTER] to select a file");
  screen.Write(std::string(26, ' '));
  std::string path = files::CurrentDirectory();
  // A long path would run into the list rows; its end tells the most.
  if (path.size() > kPathColumns) path = "..." + path.substr(path.size() - (kPathColumns - 3));
  SetColors(screen, kWhite, kBlack);
  screen.Write(path);
}

// The last two characters of the digits with zeros in front: 0 gives "00", 5 "05", 45 "45".
std::string TwoDigits(uint16_t v) {
  const std::string digits = "00" + DigitString(v);
  return digits.substr(digits.size() - 2);
}

}  // namespace

std::vector<ListedPattern> PatternsOf(BrowserMode mode) {
  using formats::FileKind;
  std::vector<ListedPattern> patterns;
  if (mode == kConvertMode) {
    // The files Convert takes, kind by kind: indexed TI-92 files red, records green, text blue;
    // then its output, the TI-92 packet streams, shown but not to be chosen.
    constexpr std::pair<FileKind, EntryKind> kInputs[] = {{FileKind::kTi92Indexed, kThirdClass},
                                                          {FileKind::kTi92Record, kSecondClass},
                                                          {FileKind::kText, kFirstClass}};
    for (const auto& [kind, colour] : kInputs)
      for (const formats::KnownExtension& known : formats::KnownExtensions())
        if (known.kind == kind) patterns.push_back({known.pattern, colour});
    patterns.push_back({"*.92_", kListedOnly});
    return patterns;
  }
  // Every file Send takes, coloured by its calculator: TI-85 blue, TI-82 red, TI-92 and text
  // green.
  for (const formats::KnownExtension& known : formats::KnownExtensions()) {
    const std::string_view extension = known.Extension();
    const EntryKind kind = extension.starts_with(".85")   ? kFirstClass
                           : extension.starts_with(".82") ? kThirdClass
                                                          : kSecondClass;
    patterns.push_back({known.pattern, kind});
  }
  return patterns;
}

Listing BuildListing(TextScreen& screen, BrowserMode mode) {
  screen.SetWindow(1, 1, TextScreen::kColumns, TextScreen::kRows);
  SetColors(screen, kLightGrey, kBlack);
  screen.Clear();

  Listing listing;
  const bool atRoot = files::CurrentDirectory() == "/";
  // One reading of the directory serves every search of this listing. A directory that cannot
  // be read is named by its path, not as ".".
  const files::DirectorySnapshot directory = [] {
    try {
      return files::DirectorySnapshot();
    } catch (const os::FileError& error) {
      throw os::FileError(files::CurrentDirectory(), error.Reason());
    }
  }();
  files::DirectorySearch search;
  for (auto r = search.FindFirst("*.*", files::kAnyFile, directory); r && listing.size() < kMaxEntries;
       r = search.FindNext()) {
    if ((r->attributes & files::kDirectoryAttribute) == 0) continue;
    if (r->name == "." || (r->name == ".." && atRoot)) continue;
    listing.push_back(EntryOf(std::move(*r), kDirectory));
  }
  for (const ListedPattern& p : PatternsOf(mode)) {
    for (auto r = search.FindFirst(p.pattern, kFileMask, directory); r && listing.size() < kMaxEntries;
         r = search.FindNext()) {
      // A device, pipe or socket (or a link to one, or a link to nothing) is not listed: opening
      // or reading it could block or never end.
      if (r->attributes & files::kSystem) continue;
      listing.push_back(EntryOf(std::move(*r), p.kind));
    }
  }
  return listing;
}

void EntryColour(TextScreen& screen, uint8_t kind) {
  switch (kind) {
    case kFirstClass: screen.SetForeground(kLightBlue); break;
    case kSecondClass: screen.SetForeground(kLightGreen); break;
    case kThirdClass: screen.SetForeground(kLightRed); break;
    case kDirectory: screen.SetForeground(kLightMagenta); break;
    case kListedOnly: screen.SetForeground(kLightGrey); break;
    default: break;
  }
}

void DrawEntryRow(TextScreen& screen, const DirEntry& entry, std::string_view base,
                  std::string_view extension, int row) {
  screen.MoveTo(1, row);
  screen.Write(base);
  screen.Write(' ');
  screen.Write(extension);
  screen.Write(entry.kind == kDirectory ? " <REP> " : "       ");
  struct Letter {
    uint8_t bit;
    char letter;
  };
  static constexpr Letter kLetters[] = {{files::kArchive, 'A'},
                                        {files::kHidden, 'H'},
                                        {files::kReadOnly, 'R'},
                                        {files::kDirectoryAttribute, 'D'},
                                        {files::kSystem, 'S'},
                                        {files::kVolumeLabel, 'V'}};
  for (const Letter& l : kLetters) screen.Write((entry.attributes & l.bit) ? l.letter : ' ');
  screen.Write(' ');
  screen.WriteRight(std::to_string(entry.size), 9);
  screen.Write(entry.size == 0 ? " octet  " : " octets ");
  const files::DateTime t = files::UnpackTime(entry.time);
  screen.WriteRight(std::to_string(t.hour), 2);
  screen.Write(':');
  screen.Write(TwoDigits(t.minute));
  screen.Write(':');
  screen.Write(TwoDigits(t.second));
  screen.Write("  ");
  screen.WriteRight(std::to_string(t.day), 2);
  screen.Write('/');
  screen.Write(TwoDigits(t.month));
  screen.Write('/');
  screen.Write(std::to_string(t.year));
  SetColors(screen, kBlack, kBlack);
  screen.MoveTo(1, 1);
}

void DrawListedEntry(TextScreen& screen, const Listing& listing, int j, int selected, int top) {
  if (j < 1 || j > static_cast<int>(listing.size())) return;
  const DirEntry& entry = listing[j - 1];
  SetColors(screen, kLightGrey, kBlack);
  if (j == selected) screen.SetForeground(kWhite);
  else EntryColour(screen, entry.kind);
  if (entry.name == "..") {
    DrawEntryRow(screen, entry, "<PARENT>", "   ", j - top + 1);
  } else {
    const Name83 name = SplitName83(entry.name);
    const uint8_t attribute = screen.Attribute();
    DrawEntryRow(screen, entry, name.base, name.extension, j - top + 1);
    if (NameIsCut(entry.name)) {
      screen.SetAttribute(attribute);
      screen.MoveTo(kCutMarkColumn, j - top + 1);
      screen.Write('~');
      SetColors(screen, kBlack, kBlack);
      screen.MoveTo(1, 1);
    }
  }
}

bool NameIsCut(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return name.size() > 8;
  return dot > 8 || name.size() - dot - 1 > 3 || dot + 1 == name.size();
}

void DrawNote(TextScreen& screen, std::string_view text) {
  // Column 80 of the last row stays empty: a write there would scroll the screen.
  constexpr size_t kWidth = TextScreen::kColumns - 1;
  std::string line(text);
  if (line.size() > kWidth) line = line.substr(0, kWidth - 1) + "~";
  line.resize(kWidth, ' ');
  WriteAt(screen, kLightGrey, kBlack, 1, TextScreen::kRows, line);
  SetColors(screen, kBlack, kBlack);
  screen.MoveTo(1, 1);
}

void DrawFullName(TextScreen& screen, const Listing& listing, int selected) {
  if (selected >= 1 && selected <= static_cast<int>(listing.size()))
    DrawNote(screen, listing[static_cast<size_t>(selected - 1)].name);
  else
    DrawNote(screen, "");
}

void DrawPage(TextScreen& screen, const Listing& listing, int selected, int top) {
  DrawHeader(screen);
  const int count = static_cast<int>(listing.size());
  // The rows past the end of the listing are blanked: scrolled to its end, the list may stop
  // above row 24.
  for (int j = top + 1; j <= top + kListRows; ++j) {
    if (j <= count) DrawListedEntry(screen, listing, j, selected, top);
    else WriteAt(screen, kLightGrey, kBlack, 1, j - top + 1, std::string(70, ' '));
  }
}

std::string DigitString(uint16_t v) {
  std::string digits;
  for (; v != 0; v = static_cast<uint16_t>(v / 10))
    digits.insert(digits.begin(), static_cast<char>('0' + v % 10));
  return digits;
}

}  // namespace calcport::browser
