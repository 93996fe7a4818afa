// The change-directory dialog.
#include "ui/chdir_dialog.h"

#include <algorithm>
#include <filesystem>

#include "platform/files/directory.h"
#include "platform/os/errors.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/commands.h"
#include "ui/history.h"
#include "ui/input_line.h"
#include "ui/list_viewer.h"
#include "ui/message_box.h"
#include "ui/path_names.h"
#include "ui/scroll_bar.h"
#include "ui/static_text.h"

namespace calcport::ui {

namespace fs = std::filesystem;

namespace {

// Shows a directory as an indented tree and makes the chosen one the process's current directory.
// ShowDirectory is the hub: it sets directory_, rebuilds tree_ and the list from it, and puts the
// path on the name line. Moving in the list copies the path of the entry into the name line, so
// walking and OK both read their target from there through Typed. The process's directory changes
// in Valid; walking and Revert change what is shown.
std::string CurrentOrRoot() {
  try {
    return NormalPath(files::CurrentDirectory());
  } catch (const os::FileError&) {
    return "/";
  }
}

}  // namespace

std::vector<TreeEntry> DirectoryTree(const std::string& directory) {
  std::vector<TreeEntry> tree;
  const fs::path path = NormalPath(directory);
  fs::path walked;
  int depth = 0;
  for (const fs::path& part : path) {
    // A path ending in a slash yields an empty last part, which would otherwise add a second entry
    // for the same directory.
    if (part.empty()) continue;
    walked /= part;
    // For /usr/lib this gives "/" at depth 0, "/usr" at 1 and "/usr/lib" at 2, which leaves depth
    // at 3 for the subdirectories.
    tree.push_back({walked.string(), depth++});
  }
  std::vector<std::string> subdirectories;
  try {
    // A directory that cannot be read throws here; the tree then ends with the path itself.
    const files::DirectorySnapshot snapshot(path.string());
    for (const std::string& name : snapshot.Names()) {
      std::error_code ec;
      // The error code form keeps one unreadable entry from throwing and ending the listing; such
      // an entry counts as no directory.
      if (!name.empty() && name[0] != '.' && fs::is_directory(path / name, ec))
        subdirectories.push_back(name);
    }
  } catch (const os::FileError&) {
  }
  std::sort(subdirectories.begin(), subdirectories.end(), LessIgnoringCase);
  for (const std::string& name : subdirectories) tree.push_back({(path / name).string(), depth});
  return tree;
}

ChDirDialog::ChDirDialog(int historyId)
    : Dialog(Rect::Sized(0, 0, 48, 17), "Change Directory"), start_(CurrentOrRoot()) {
  name_ = Add(std::make_unique<InputLine>(Rect{3, 3, 39, 4}, 255));
  Add(std::make_unique<Label>(Rect{2, 2, 20, 3}, "Directory ~n~ame", name_));
  Add(std::make_unique<History>(Rect{39, 3, 42, 4}, name_, historyId));
  ScrollBar* bar = Add(std::make_unique<ScrollBar>(Rect{32, 6, 33, 15}));
  list_ = Add(std::make_unique<WatchedListBox>(Rect{3, 6, 32, 15}, 1, bar,
                                               WatchedListBox::Tell::kOnMove,
                                               [this](int index) { FocusedEntry(index); }));
  Add(std::make_unique<Label>(Rect{2, 5, 19, 6}, "Directory ~t~ree", list_));
  Add(std::make_unique<Button>(Rect{35, 6, 45, 8}, "O~K~", kOk, true));
  Add(std::make_unique<Button>(Rect{35, 9, 45, 11}, "~C~hdir", kChDirButton));
  Add(std::make_unique<Button>(Rect{35, 12, 45, 14}, "~R~evert", kRevertButton));
  // Needs both list_ and name_, so it comes after the controls are made.
  ShowDirectory(start_);
  name_->Select();
}

void ChDirDialog::ShowDirectory(const std::string& directory) {
  directory_ = NormalPath(directory);
  // Replaced before the list gets its items, because FocusedEntry looks up list indexes in tree_.
  tree_ = DirectoryTree(directory_);
  std::vector<std::string> texts;
  int current = 0;
  for (size_t i = 0; i < tree_.size(); ++i) {
    const TreeEntry& e = tree_[i];
    // The root has no file name of its own, so it is written out.
    const std::string name = e.depth == 0 ? "/" : fs::path(e.path).filename().string();
    texts.push_back(std::string(static_cast<size_t>(e.depth) * 2, ' ') + name);
    if (e.path == directory_) current = static_cast<int>(i);
  }
  list_->SetItems(std::move(texts));
  list_->FocusItem(current);
  // Set last, so the name line ends up with directory_ whatever the list reported while it was
  // being filled.
  name_->SetData(directory_);
}

void ChDirDialog::FocusedEntry(int index) {
  if (index >= 0 && index < static_cast<int>(tree_.size()))
    name_->SetData(tree_[static_cast<size_t>(index)].path);
}

// The target meant by the name line, without blanks at either end. An empty line means the
// directory shown, and a relative name starts from that one, not from the process's directory:
// with /usr shown, "lib" gives /usr/lib.
std::string ChDirDialog::Typed() const {
  std::string text = name_->Data();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (text.empty()) return directory_;
  return NormalPath(text[0] == '/' ? fs::path(text) : fs::path(directory_) / text);
}

bool ChDirDialog::Valid(int command) {
  if (command == kCancel) return true;
  const std::string target = Typed();
  std::error_code ec;
  // This check has an effect: when it succeeds, the process is already in the new directory.
  if (!fs::is_directory(target, ec) || !files::TryChangeDirectory(target)) {
    if (Application* app = App()) MessageBox(*app, "Invalid directory.", kError | kOkButton);
    return false;
  }
  return true;
}

void ChDirDialog::HandleEvent(Event& event) {
  // Comparing the sender leaves selections made in other lists to the base class.
  const bool walk = (event.IsBroadcast(kListItemSelected) && event.info == list_) ||
                    event.IsCommand(kChDirButton);
  if (walk) {
    const std::string target = Typed();
    std::error_code ec;
    if (fs::is_directory(target, ec)) ShowDirectory(target);
    else Beep();
    // The focus goes to the tree, so that the walk can go on from there with the keys.
    list_->Select();
    event.Clear();
    return;
  }
  if (event.IsCommand(kRevertButton)) {
    ShowDirectory(start_);
    event.Clear();
    return;
  }
  Dialog::HandleEvent(event);
}

}  // namespace calcport::ui
