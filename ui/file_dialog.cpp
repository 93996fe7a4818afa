// The file dialog: listing a directory by wildcard, walking directories, choosing a name.
#include "ui/file_dialog.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>

#include "platform/files/directory.h"
#include "platform/os/errors.h"
#include "ui/button.h"
#include "ui/commands.h"
#include "ui/history.h"
#include "ui/input_line.h"
#include "ui/list_viewer.h"
#include "ui/path_names.h"
#include "ui/scroll_bar.h"
#include "ui/static_text.h"

namespace calcport::ui {

namespace fs = std::filesystem;

namespace {

// Compares byte by byte after tolower, so only single-byte letters fold according to the C locale.
// The casts matter: tolower is undefined for a negative char, which a byte above 0x7F can be.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// The root already ends in a slash, so it is special-cased: "/" and "a.txt" give "/a.txt", not
// "//a.txt".
std::string Join(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

// Formats seconds since the epoch in local time with padded fields, such as "Jan  5, 2024   9:05".
// A four-digit year always gives 19 characters, which keeps the size and date columns still as the
// highlight moves.
std::string DateText(long long seconds) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t t = static_cast<time_t>(seconds);
  tm local{};
  localtime_r(&t, &local);
  char text[40];
  std::snprintf(text, sizeof text, "%s %2d, %4d  %2d:%02d", kMonths[local.tm_mon % 12],
                local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min);
  return text;
}

}  // namespace

// Cuts the star off and accepts the rest only if it is one literal extension. "*.TXT" gives
// ".TXT"; "*.*" leaves ".*", which still holds a wildcard, and "*.TAR.GZ" has a second dot, so
// both give an empty string.
std::string DefaultExtension(const std::string& wildcard) {
  if (wildcard.size() < 3 || wildcard.compare(0, 2, "*.") != 0) return {};
  const std::string extension = wildcard.substr(1);
  return HasWildcard(extension) || extension.find('.', 1) != std::string::npos ? std::string() : extension;
}

// Builds directories and files as separate lists, so that each can be sorted alone and then joined
// behind "..". The wildcard filters files only; directories always stay, or the user could not
// walk through them.
std::vector<FileEntry> ListDirectory(const std::string& directory, const std::string& wildcard) {
  const files::DirectorySnapshot snapshot(directory);
  std::vector<FileEntry> dirs, plain;
  for (const std::string& name : snapshot.Names()) {
    if (name.empty() || name[0] == '.') continue;
    std::error_code ec;
    const fs::path path = fs::path(directory) / name;
    // This status follows links, so a link to a directory is listed as a directory. An entry that
    // cannot be examined is left out rather than failing the whole listing.
    const fs::file_status status = fs::status(path, ec);
    if (ec) continue;
    FileEntry entry;
    entry.name = name;
    if (fs::is_directory(status)) {
      entry.directory = true;
      dirs.push_back(entry);
      continue;
    }
    if (!fs::is_regular_file(status) || !files::MatchesWildcard(wildcard, name)) continue;
    entry.size = static_cast<long long>(fs::file_size(path, ec));
    const auto written = fs::last_write_time(path, ec);
    // A file whose time cannot be read is still listed, with modified left at 0.
    if (!ec) {
      const auto system = std::chrono::file_clock::to_sys(written);
      entry.modified = std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
    }
    plain.push_back(entry);
  }
  auto byName = [](const FileEntry& a, const FileEntry& b) { return LessIgnoringCase(a.name, b.name); };
  std::sort(dirs.begin(), dirs.end(), byName);
  std::sort(plain.begin(), plain.end(), byName);
  std::vector<FileEntry> entries;
  // The path is normalised before the test, so other spellings of the root get no ".." either.
  if (NormalPath(directory) != "/") entries.push_back({"..", true, 0, 0});
  entries.insert(entries.end(), dirs.begin(), dirs.end());
  entries.insert(entries.end(), plain.begin(), plain.end());
  return entries;
}

FileDialog::FileDialog(std::string wildcard, std::string title, std::string inputLabel,
                       Buttons buttons, int historyId)
    : Dialog(Rect::Sized(0, 0, 49, 20), std::move(title)), wildcard_(std::move(wildcard)) {
  // The order of construction matters: the label and the history take name_, the list takes its
  // scroll bar, and ReadDirectory writes to list_, path_ and info_, so it must run after all of
  // them exist. The name line is set last and starts out showing the selected wildcard.
  std::error_code ec;
  directory_ = NormalPath(fs::current_path(ec));
  name_ = Add(std::make_unique<InputLine>(Rect{3, 3, 34, 4}, 255));
  Add(std::make_unique<Label>(Rect{2, 2, 3 + 12, 3}, std::move(inputLabel), name_));
  Add(std::make_unique<History>(Rect{34, 3, 37, 4}, name_, historyId));
  ScrollBar* bar = Add(std::make_unique<ScrollBar>(Rect{3, 14, 34, 15}));
  list_ = Add(std::make_unique<WatchedListBox>(Rect{3, 6, 34, 14}, 2, bar,
                                               WatchedListBox::Tell::kOnMoveAndFocus,
                                               [this](int index) { FocusedEntry(index); }));
  Add(std::make_unique<Label>(Rect{2, 5, 10, 6}, "~F~iles", list_));
  // The buttons start right of the history button, which they would otherwise cover.
  Add(std::make_unique<Button>(Rect{37, 3, 47, 5}, buttons == kOpenButton ? "~O~pen" : "O~K~", kOk, true));
  Add(std::make_unique<Button>(Rect{37, 6, 47, 8}, "Cancel", kCancel));
  path_ = Add(std::make_unique<StaticText>(Rect{2, 16, 47, 17}, ""));
  info_ = Add(std::make_unique<StaticText>(Rect{2, 17, 48, 18}, ""));
  ReadDirectory();
  name_->SetData(wildcard_);
  name_->Select();
}

void FileDialog::SetName(const std::string& name) { name_->SetData(name); }

// Refreshes the entries and every control that shows them except the name line, which is left to
// the caller. An unreadable directory shows as an empty list and the dialog stays usable.
void FileDialog::ReadDirectory() {
  try {
    entries_ = ListDirectory(directory_, wildcard_);
  } catch (const os::FileError&) {
    entries_.clear();
  }
  std::vector<std::string> texts;
  // The texts are made in the order of entries_, so a list index is also an index into entries_.
  // FocusedEntry depends on this; sorting or filtering one without the other would pick the wrong
  // file.
  for (const FileEntry& e : entries_) texts.push_back(e.directory ? e.name + "/" : e.name);
  list_->SetItems(std::move(texts));
  path_->SetText(Join(directory_, wildcard_));
  ShowInfo(entries_.empty() ? nullptr : &entries_.front());
}

void FileDialog::Relist() {
  ReadDirectory();
  name_->SetData(wildcard_);
  name_->SelectAll();
  // Walked from the list: the name follows its highlight, so that Enter goes on from there.
  if (list_->GetState(kFocused)) FocusedEntry(list_->Focused());
}

void FileDialog::ShowInfo(const FileEntry* entry) {
  if (!entry) {
    info_->SetText("");
    return;
  }
  if (entry->directory) {
    info_->SetText(entry->name + "/");
    return;
  }
  char size[24];
  std::snprintf(size, sizeof size, "%10lld", entry->size);
  // The tail is 32 characters for sizes up to ten digits: a space, 10 for the size, two spaces and
  // 19 for the date. The line is 46 wide, which leaves 14 for the name, so a 20-character name
  // shows its first 13 and the cut mark.
  const std::string tail = std::string(" ") + size + "  " + DateText(entry->modified);
  // The size and the time always show; a name too long for what is left is cut and marked.
  const size_t room = static_cast<size_t>(std::max(1, info_->Size().x - static_cast<int>(tail.size())));
  std::string name = entry->name;
  if (name.size() > room) name = name.substr(0, room - 1) + static_cast<char>(kCutMark);
  name.resize(room, ' ');
  info_->SetText(name + tail);
}

// Copies the highlighted entry into the name line and the info line. An index outside the entries,
// as with an empty list, changes nothing.
void FileDialog::FocusedEntry(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return;
  const FileEntry& e = entries_[static_cast<size_t>(index)];
  name_->SetData(e.directory ? e.name + "/" + wildcard_ : e.name);
  ShowInfo(&e);
}

std::string FileDialog::FileName() const {
  if (chosen_.empty()) return {};
  std::error_code ec;
  const fs::path cwd = NormalPath(fs::current_path(ec));
  // Below the current directory the name is given from there, which keeps it short.
  const fs::path relative = fs::path(chosen_).lexically_relative(cwd);
  if (!ec && !relative.empty() && *relative.begin() != "..") return relative.string();
  return chosen_;
}

// Returning false keeps the dialog open, which is how listing and walking work without closing it.
// Apart from cancel, true is returned only after chosen_ has been set.
bool FileDialog::Valid(int command) {
  if (command == kCancel) return true;
  std::string text = name_->Data();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (text.empty()) {
    Beep();
    return false;
  }
  // Relative names start from the directory being listed, not from the process's current
  // directory, because that is what the user sees.
  const fs::path typed = text[0] == '/' ? fs::path(text) : fs::path(directory_) / text;
  std::error_code ec;
  const std::string last = typed.filename().string();
  if (HasWildcard(last)) {
    const std::string dir = NormalPath(typed.parent_path());
    // The directory is checked before any member changes, so a mistyped path leaves the present
    // listing as it was.
    if (!fs::is_directory(dir, ec)) {
      Beep();
      return false;
    }
    directory_ = dir;
    wildcard_ = last;
    Relist();
    return false;
  }
  // Only the directory changes here; the wildcard in force goes on filtering.
  if (fs::is_directory(typed, ec)) {
    directory_ = NormalPath(typed);
    Relist();
    return false;
  }
  // A name that differs from an existing file's only in case means that file; a name without
  // an extension that names no file means the file with the wildcard's extension, where there
  // is one (NOTES opens NOTES.TXT).
  const std::string dir = NormalPath(typed.parent_path());
  std::string name = last;
  if (!fs::exists(typed, ec)) {
    // The order gives the priority: with "*.TXT", typing notes tries "notes" first and "notes.TXT"
    // second. The search ends at the first match, and directories do not count. Without a match
    // the name stays as typed, so a new file can still be named.
    std::vector<std::string> wanted = {last};
    const std::string extension = DefaultExtension(wildcard_);
    if (!extension.empty() && last.find('.') == std::string::npos) wanted.push_back(last + extension);
    try {
      const files::DirectorySnapshot snapshot(dir);
      for (auto want = wanted.begin(); want != wanted.end() && name == last; ++want)
        for (const std::string& existing : snapshot.Names())
          if (EqualIgnoringCase(existing, *want) && !fs::is_directory(Join(dir, existing), ec)) {
            name = existing;
            break;
          }
    } catch (const os::FileError&) {
    }
  }
  chosen_ = Join(dir, name);
  return true;
}

void FileDialog::HandleEvent(Event& event) {
  // A double click (or Enter) on a directory walks into it rather than ending the dialog.
  if (event.IsBroadcast(kListItemSelected) && event.info == list_) {
    // The name line is brought up to date first, since the button press leads to Valid, which
    // reads the name line and not the list.
    FocusedEntry(list_->Focused());
    event.Clear();
    if (Button* b = DefaultButton()) b->Press();
    return;
  }
  Dialog::HandleEvent(event);
}

}  // namespace calcport::ui
