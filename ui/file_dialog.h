// The file dialog ("Open file", "Save file as"): a name with its history, the files that match
// the wildcard and the directories to walk into, and the highlighted file's name, size and date.
#pragma once

#include <string>
#include <vector>

#include "ui/dialog.h"

namespace calcport::ui {

class InputLine;
class ListBox;
class StaticText;

// One entry of the list: directories carry a final "/".
struct FileEntry {
  std::string name;
  bool directory = false;
  long long size = 0;
  long long modified = 0;  // seconds since the epoch
};

// The entries of a directory as the dialog lists them: ".." first (unless at the root), the
// directories, then the files that match the wildcard, each group sorted without regard to
// case. Names starting with a dot are left out. Throws FileError when the directory cannot be
// read.
std::vector<FileEntry> ListDirectory(const std::string& directory, const std::string& wildcard);

// The extension that a wildcard of the form "*.EXT" gives names typed without one (".TXT" for
// "*.TXT"); empty for any other wildcard ("*.*", "*", "A*.T?T").
std::string DefaultExtension(const std::string& wildcard);

class FileDialog : public Dialog {
 public:
  enum Buttons { kOpenButton, kOkButton };

  FileDialog(std::string wildcard, std::string title, std::string inputLabel, Buttons buttons,
             int historyId);

  // The file chosen: below the current directory its path from there, any other whole.
  std::string FileName() const;
  const std::string& Directory() const { return directory_; }
  const std::string& Wildcard() const { return wildcard_; }
  InputLine& NameLine() const { return *name_; }
  const std::vector<FileEntry>& Entries() const { return entries_; }
  void SetName(const std::string& name);

  // A wildcard lists by it, a directory walks into it, and only a file name ends the dialog.
  bool Valid(int command) override;
  void HandleEvent(Event& event) override;

 private:
  // Lists the directory again and puts the wildcard (or the highlighted entry) in the name.
  void Relist();
  void ReadDirectory();
  void FocusedEntry(int index);
  void ShowInfo(const FileEntry* entry);

  std::string wildcard_;
  std::string directory_;  // absolute
  std::string chosen_;     // absolute, once a name has been accepted
  std::vector<FileEntry> entries_;
  InputLine* name_;
  ListBox* list_;
  StaticText* path_;
  StaticText* info_;
};

}  // namespace calcport::ui
