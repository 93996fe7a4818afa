// An editor of one file, and the window that shows it: loading, saving with a backup copy,
// asking before modified text is lost, the line:column indicator.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "ui/editor_view.h"
#include "ui/window.h"

namespace calcport::ui {

// The name of the backup copy kept when a file is saved over: the extension becomes ".BAK"
// (NOTES.TXT gives NOTES.BAK, README gives README.BAK).
std::string BackupName(const std::string& fileName);

// A save that failed: creating (or renaming into place) or writing.
class SaveError : public std::runtime_error {
 public:
  SaveError(bool creating, const std::string& reason)
      : std::runtime_error(reason), creating_(creating) {}
  bool Creating() const { return creating_; }

 private:
  bool creating_;
};

// Writes the bytes to a new file in the same directory and renames it into place, so that a
// failed write leaves the old file as it was. With `backup`, an existing file is kept under its
// backup name (an older backup is replaced) just before the new one takes its place; a symbolic
// link is followed to the file it names. Throws SaveError; nothing is changed then, and no
// temporary file is left.
void WriteFileSafely(const std::string& fileName, const std::string& bytes, bool backup);

class FileEditor : public Editor {
 public:
  // An empty name is an untitled text. The file is loaded at once: a missing file gives an
  // empty text under its name, saved on the first Save.
  FileEditor(Rect bounds, ScrollBar* horizontal, ScrollBar* vertical, EditorShared& shared,
             std::string fileName);

  const std::string& FileName() const { return fileName_; }
  bool Untitled() const { return fileName_.empty(); }
  // Whether the file could be read; a read error has been reported through the dialog.
  bool Loaded() const { return loaded_; }
  bool Modified() const { return Buffer().Modified(); }

  bool Save();
  bool SaveAs();
  // Writes the text under its name; false (reported) when that failed.
  bool SaveFile();

  void HandleEvent(Event& event) override;
  // Closing or quitting with modified text asks first: Yes saves, No drops it, Cancel stays.
  bool Valid(int command) override;

 protected:
  void UpdateCommands() override;
  void DisableOwnCommands() override;

 private:
  bool LoadFile();
  void SetFileName(std::string fileName);

  std::string fileName_;  // as the user gave it, for the title and the questions
  // The file itself, fixed when it is named: a later change of directory does not move it.
  std::string path_;
  bool loaded_ = true;
};

// The line:column of the cursor (1-based) and a star when the text is modified, on the
// window's lower frame line.
class Indicator : public View {
 public:
  Indicator(Rect bounds, const Editor& editor);
  void Draw(Surface& surface) override;

 private:
  const Editor& editor_;
};

class EditWindow : public Window {
 public:
  EditWindow(Rect bounds, std::string fileName, EditorShared& shared, int number = 0);

  FileEditor& GetEditor() const { return *editor_; }
  // "Untitled", "Clipboard" or the file's name.
  void UpdateTitle();

  void HandleEvent(Event& event) override;
  void SizeLimits(Point& min, Point& max) const override;

 private:
  FileEditor* editor_;
};

}  // namespace calcport::ui
