// An editor of one file, and the window that shows it: loading, saving with a backup copy,
// asking before modified text is lost, the line:column indicator.
#pragma once

#include <memory>
#include <string>

#include "editor/editor_view.h"
#include "platform/files/replaced_file.h"
#include "ui/window.h"

namespace calcport::editor {

using files::BackupName;

// The name a modified text is rescued under when the terminal goes away: beside its file, the
// extension becoming ".SAV" (NOTES.TXT gives NOTES.SAV).
std::string RescueName(const std::string& fileName);

// A title of at most `width` characters for a file name: a longer one loses characters from
// its middle, which become "...", so that the start of its path and the name itself stay.
std::string ShortenedInTheMiddle(const std::string& name, size_t width);

class FileEditor : public Editor {
 public:
  // An empty name is an untitled text. The file is loaded at once: a missing file gives an
  // empty text under its name, saved on the first Save.
  FileEditor(ui::Rect bounds, ui::ScrollBar* horizontal, ui::ScrollBar* vertical,
             EditorShared& shared, std::string fileName);

  const std::string& FileName() const { return fileName_; }
  bool Untitled() const { return fileName_.empty(); }
  // Whether the file could be read; a read error has been reported through the dialog.
  bool Loaded() const { return loaded_; }
  bool Modified() const { return Buffer().Modified(); }

  // Save of a text that is unchanged since it was loaded or saved writes nothing while its
  // file is there, so that the backup keeps the text before the last change.
  bool Save();
  // Asks for a name (and, for an existing file other than its own, whether to replace it) and
  // saves under it; the text takes the new name only once it is saved there.
  bool SaveAs();
  // Writes the text under its name; false (reported) when that failed.
  bool SaveFile();
  // Writes a modified text to its rescue copy (an untitled one into the current directory, under
  // the first free name of UNTITLED.SAV, UNTITLED2.SAV, ...), with no question and no report;
  // the name written, or empty when there was nothing to rescue or it could not be written.
  std::string Rescue();

  void HandleEvent(ui::Event& event) override;
  // Closing or quitting with modified text asks first: Yes saves, No drops it, Cancel stays.
  bool Valid(int command) override;

 protected:
  void UpdateCommands() override;
  void DisableOwnCommands() override;

 private:
  bool LoadFile();
  void NoteRescuedCopy();
  // Writes the text to the file at `path`, reporting a failure under `shownName`.
  bool WriteTo(const std::string& path, const std::string& shownName);
  void SetFileName(std::string fileName);
  static std::string AbsolutePath(const std::string& fileName);

  std::string fileName_;  // as the user gave it, for the title and the questions
  // The file itself, fixed when it is named: a later change of directory does not move it.
  std::string path_;
  bool loaded_ = true;
};

// The line:column of the cursor (1-based) and a star when the text is modified, on the
// window's lower frame line.
class Indicator : public ui::View {
 public:
  Indicator(ui::Rect bounds, const Editor& editor);
  void Draw(ui::Surface& surface) override;

 private:
  const Editor& editor_;
};

class EditWindow : public ui::Window {
 public:
  EditWindow(ui::Rect bounds, std::string fileName, EditorShared& shared, int number = 0);

  FileEditor& GetEditor() const { return *editor_; }
  // "Untitled", "Clipboard" or the file's name, shortened in the middle to fit the frame.
  void UpdateTitle();

  void ChangeBounds(const ui::Rect& bounds) override;
  void HandleEvent(ui::Event& event) override;
  void SizeLimits(ui::Point& min, ui::Point& max) const override;

 private:
  FileEditor* editor_ = nullptr;
};

}  // namespace calcport::editor
