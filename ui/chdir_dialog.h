// The change-directory dialog: the directory's name with its history, the tree from the root
// down to the subdirectories of the directory shown, and OK, Chdir and Revert.
#pragma once

#include <string>
#include <vector>

#include "ui/dialog.h"

namespace calcport::ui {

class InputLine;
class ListBox;

inline constexpr int kChDirButton = 90, kRevertButton = 91;

struct TreeEntry {
  std::string path;  // absolute
  int depth = 0;
};

// The path of `directory` from the root down, then its subdirectories one level deeper, each
// level sorted without regard to case; names starting with a dot are left out.
std::vector<TreeEntry> DirectoryTree(const std::string& directory);

class ChDirDialog : public Dialog {
 public:
  explicit ChDirDialog(int historyId);

  const std::string& Shown() const { return directory_; }
  InputLine& NameLine() const { return *name_; }
  const std::vector<TreeEntry>& Tree() const { return tree_; }

  // OK makes the directory named the process's current directory; one that does not exist is
  // refused with a message.
  bool Valid(int command) override;
  void HandleEvent(Event& event) override;

 private:
  void ShowDirectory(const std::string& directory);
  void FocusedEntry(int index);
  std::string Typed() const;

  std::string start_;      // the current directory when the dialog opened
  std::string directory_;  // the one the tree shows
  std::vector<TreeEntry> tree_;
  InputLine* name_;
  ListBox* list_;
};

}  // namespace calcport::ui
