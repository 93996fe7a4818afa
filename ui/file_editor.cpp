// File editors: loading, saving through a temporary file with a backup copy, and their window.
#include "ui/file_editor.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files/directory.h"
#include "platform/os/errors.h"
#include "platform/os/posix.h"
#include "ui/application.h"
#include "ui/commands.h"
#include "ui/scroll_bar.h"

namespace calcport::ui {

namespace fs = std::filesystem;

// Replaces the extension of the last path component: "docs/notes.txt" has base 5 and dot 10,
// giving "docs/notes.BAK". In "a.d/notes" the only dot lies before base 4, so the suffix is
// appended instead: "a.d/notes.BAK".
std::string BackupName(const std::string& fileName) {
  const size_t base = files::SplitDirectory(fileName).directory.size();
  const size_t dot = fileName.rfind('.');
  // A dot that starts the name (".profile") is no extension.
  const size_t cut = (dot != std::string::npos && dot > base) ? dot : fileName.size();
  return fileName.substr(0, cut) + ".BAK";
}

namespace {

// Drops the final slash that the split leaves on the directory: "docs/a.txt" gives "docs". A bare
// name gives "." and a file in the root keeps "/", so the result can always be followed by a slash
// and a name.
std::string DirectoryOf(const std::string& fileName) {
  const std::string_view directory = files::SplitDirectory(fileName).directory;
  if (directory.empty()) return ".";
  return directory == "/" ? "/" : std::string(directory.substr(0, directory.size() - 1));
}

std::string ErrorText(int error) { return os::FileErrorFromErrno("", error).Reason(); }

// A new file next to the final one, opened exclusively, so that no other file is touched.
os::UniqueFd CreateTemporary(const std::string& fileName, std::string& tempName) {
  // The temporary file must share the directory of the final one, because a rename cannot cross
  // file systems. Its leading dot also keeps it out of the file dialog's listing.
  const std::string dir = DirectoryOf(fileName);
  const std::string base(files::SplitDirectory(fileName).name);
  for (int attempt = 0;; ++attempt) {
    tempName = dir + "/." + base + "." + std::to_string(::getpid()) + "-" +
               std::to_string(attempt) + ".tmp";
    int error = 0;
    os::UniqueFd fd = os::TryOpen(tempName, O_WRONLY | O_CREAT | O_EXCL, 0666, error);
    if (fd.IsOpen()) return fd;
    // Only a name already taken is worth another try, with the next number. Any other error, or
    // still no free name at attempt 100, is reported as a failure to create.
    if (error != EEXIST || attempt >= 100) throw SaveError(true, ErrorText(error));
  }
}

}  // namespace

// Writes the whole text to a temporary file, flushes it, secures the old file as a backup and only
// then renames the new one into place. Until that rename the old text exists under its own name or
// the backup's, when a backup is kept. Failures in these steps throw SaveError, whose flag tells
// creating or replacing (true) from writing (false).
void WriteFileSafely(const std::string& name, const std::string& bytes, bool backup) {
  // A link is followed: the file it names gets the new text, and the link stays a link.
  std::error_code linkError;
  std::string fileName = name;
  // Renaming onto the link itself would replace the link with a plain file, so the target's path
  // is used from here on, for the temporary file and the backup too.
  if (fs::is_symlink(name, linkError)) {
    const fs::path target = fs::weakly_canonical(name, linkError);
    if (!linkError) fileName = target.string();
  }
  std::string tempName;
  os::UniqueFd fd = CreateTemporary(fileName, tempName);
  // Captures by reference, so it closes and removes whatever fd and tempName hold when it is
  // called. Each failure after the temporary file is created has to call it before throwing.
  auto discard = [&] {
    fd.Reset();
    ::unlink(tempName.c_str());
  };
  try {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // One write may take fewer bytes than offered, so the loop continues from what has been done.
    // Empty text skips it and yields an empty file.
    for (size_t done = 0; done < bytes.size();)
      done += os::WriteSome(fd.Get(), {data + done, bytes.size() - done}, tempName);
  } catch (const os::FileError& error) {
    discard();
    throw SaveError(false, error.Reason());
  }
  // The data is forced out before the rename, since some errors, such as a full disk, may only
  // appear at the flush or the close. Renaming earlier could put an incomplete file in place of a
  // good one.
  if (::fsync(fd.Get()) != 0 || fd.Close() != 0) {
    // errno is saved first because the calls inside discard may overwrite it.
    const int error = errno;
    discard();
    throw SaveError(false, ErrorText(error));
  }

  std::error_code ec;
  const bool exists = fs::exists(fileName, ec);
  if (exists) {
    // The new file gets the permissions of the one it replaces.
    const fs::perms perms = fs::status(fileName, ec).permissions();
    if (!ec) fs::permissions(tempName, perms, ec);
  }
  const std::string backupName = BackupName(fileName);
  // A file that is itself named "notes.BAK" would be its own backup, and removing the old backup
  // would delete it, so it is saved without one.
  if (exists && backup && backupName != fileName) {
    // A second name for the old file: the file itself stays in place until the rename below
    // replaces it in one step. A file system without links gets the old file renamed.
    fs::remove(backupName, ec);
    fs::create_hard_link(fileName, backupName, ec);
    // After this fallback the final name is vacant until the rename further down, which is why a
    // failure there moves the backup back.
    if (ec) fs::rename(fileName, backupName, ec);
    if (ec) {
      discard();
      throw SaveError(true, ec.message());
    }
  }
  fs::rename(tempName, fileName, ec);
  if (ec) {
    // The message is copied before ec is used again for the restoring rename.
    const std::string reason = ec.message();
    if (exists && backup && !fs::exists(fileName)) fs::rename(backupName, fileName, ec);
    discard();
    throw SaveError(true, reason);
  }
}

// ---- FileEditor ----

FileEditor::FileEditor(Rect bounds, ScrollBar* horizontal, ScrollBar* vertical,
                       EditorShared& shared, std::string fileName)
    : Editor(bounds, horizontal, vertical, shared) {
  // The name has to come first, as LoadFile reads both fileName_ and path_.
  SetFileName(std::move(fileName));
  loaded_ = LoadFile();
}

// Keeps two forms: fileName_ as given, for titles and messages, and the absolute path_ for reading
// and writing. A later change of the current directory therefore does not redirect a save.
void FileEditor::SetFileName(std::string fileName) {
  fileName_ = std::move(fileName);
  std::error_code ec;
  const fs::path absolute = fileName_.empty() ? fs::path() : fs::absolute(fileName_, ec);
  path_ = ec ? fileName_ : absolute.string();
}

// Returns false only when an existing file could not be loaded, after telling the user. No name,
// or a name with no file yet, counts as success and leaves the buffer empty for a new text.
bool FileEditor::LoadFile() {
  if (fileName_.empty()) return true;
  std::error_code ec;
  const fs::file_status status = fs::status(path_, ec);
  if (status.type() == fs::file_type::not_found) return true;
  std::string bytes;
  // Directories, devices and files whose status cannot be read end in the read error message
  // without being opened.
  bool ok = status.type() == fs::file_type::regular;
  if (ok) {
    int error = 0;
    os::UniqueFd fd = os::TryOpen(path_, O_RDONLY, 0, error);
    ok = fd.IsOpen();
    try {
      uint8_t chunk[65536];
      while (ok) {
        const size_t got = os::ReadSome(fd.Get(), chunk, path_);
        if (got == 0) break;
        bytes.append(reinterpret_cast<const char*>(chunk), got);
      }
    } catch (const os::FileError&) {
      ok = false;
    } catch (const std::bad_alloc&) {
      EditorDialogData data;
      Ask(EditorDialog::kOutOfMemory, data);
      return false;
    }
  }
  if (!ok) {
    EditorDialogData data{fileName_};
    Ask(EditorDialog::kReadError, data);
    return false;
  }
  // The buffer is filled only after the whole file has been read, so a failure halfway never shows
  // part of a text as if it were the file.
  Buffer().Load(bytes);
  TextChanged();
  return true;
}

bool FileEditor::Save() { return Untitled() ? SaveAs() : SaveFile(); }

bool FileEditor::SaveAs() {
  EditorDialogData data{fileName_};
  // Cancelling or giving an empty name returns before anything changes, and the editor keeps its
  // old name.
  if (Ask(EditorDialog::kSaveAs, data) == kCancel || data.name.empty()) return false;
  SetFileName(data.name);
  // The owner need not be an EditWindow; in any other owner there is no title to update.
  if (auto* window = dynamic_cast<EditWindow*>(Owner())) window->UpdateTitle();
  return SaveFile();
}

bool FileEditor::SaveFile() {
  try {
    WriteFileSafely(path_, Buffer().Bytes(), true);
  } catch (const SaveError& error) {
    EditorDialogData data{fileName_};
    Ask(error.Creating() ? EditorDialog::kCreateError : EditorDialog::kWriteError, data);
    return false;
  }
  // Reached only when the write succeeded; after a failure the text stays marked as modified and
  // Valid goes on asking. TextChanged then lets the view and the commands follow.
  Buffer().MarkSaved();
  TextChanged();
  return true;
}

void FileEditor::HandleEvent(Event& event) {
  Editor::HandleEvent(event);
  // The base class goes first and clears what it handles, so such an event no longer has the
  // Command type here. Without the focus test, an editor in the background could answer a save
  // meant for another.
  if (event.type != EventType::Command || !GetState(kFocused)) return;
  if (event.command == kSave) Save();
  else if (event.command == kSaveAs) SaveAs();
  else return;
  event.Clear();
}

// Decides whether the editor may be left, whatever the command. Yes depends on the save, so a
// failed save or a cancelled name keeps the editor open; No gives the changes up, and Cancel
// returns false.
bool FileEditor::Valid(int /*command*/) {
  if (IsClipboard() || !Modified()) return true;
  EditorDialogData data{fileName_};
  const int answer = Ask(Untitled() ? EditorDialog::kSaveUntitled : EditorDialog::kSaveModified, data);
  if (answer == kYes) return Save();
  return answer == kNo;
}

void FileEditor::UpdateCommands() {
  Editor::UpdateCommands();
  if (GetState(kFocused) && !IsClipboard()) EnableCommands({kSave, kSaveAs});
}

void FileEditor::DisableOwnCommands() {
  Editor::DisableOwnCommands();
  DisableCommands({kSave, kSaveAs});
}

// ---- Indicator ----

Indicator::Indicator(Rect bounds, const Editor& editor) : View(bounds), editor_(editor) {
  SetGrowMode(kGrowLoY | kGrowHiY);
}

void Indicator::Draw(Surface& s) {
  const Window* w = Window::Around(*this);
  const bool active = w && w->GetState(kFocused);
  const uint8_t attr = w ? (active ? w->Colours().frameActive : w->Colours().framePassive) : 0x1F;
  s.Fill(active ? 0xCD : 0xC4, attr);
  if (editor_.Buffer().Modified()) s.Put(0, 0, '*', attr);
  const Point at = editor_.CursorLocation();
  const std::string text = " " + std::to_string(at.y + 1) + ":" + std::to_string(at.x + 1) + " ";
  // Centred on the colon, as far as the width allows.
  const int colon = static_cast<int>(text.find(':'));
  // In a width of 14, " 12:5 " has its colon at 3 and starts at 7 - 3 = 4, so the colon sits in
  // column 7. The lower limit of 1 keeps column 0 for the modified mark, and the inner max keeps
  // the upper limit from falling below it, which clamp requires.
  const int x = std::clamp(s.Width() / 2 - colon, 1, std::max(1, s.Width() - static_cast<int>(text.size())));
  s.Write(x, 0, text, attr);
}

// ---- EditWindow ----

EditWindow::EditWindow(Rect bounds, std::string fileName, EditorShared& shared, int number)
    : Window(bounds, {}, number) {
  // The scroll bars come before the editor, which takes pointers to them, and the indicator after
  // it, since it holds a reference to the editor. The bottom row is shared: the indicator has
  // columns 2 to 15 and the horizontal bar starts at 18.
  const Point size = Size();
  ScrollBar* vertical = StandardScrollBar(true);
  ScrollBar* horizontal = Add(std::make_unique<ScrollBar>(Rect{18, size.y - 1, size.x - 2, size.y}));
  editor_ = Add(std::make_unique<FileEditor>(Rect{1, 1, size.x - 1, size.y - 1}, horizontal,
                                             vertical, shared, std::move(fileName)));
  Add(std::make_unique<Indicator>(Rect{2, size.y - 1, 16, size.y}, *editor_));
  editor_->Select();
  UpdateTitle();
}

// The clipboard test comes first because the clipboard's editor has no need of a file name. Since
// the title is stored, this must be called again when the editor's name or its clipboard role
// changes.
void EditWindow::UpdateTitle() {
  if (editor_->IsClipboard()) SetTitle("Clipboard");
  else if (editor_->Untitled()) SetTitle("Untitled");
  else SetTitle(editor_->FileName());
}

void EditWindow::SizeLimits(Point& min, Point& max) const {
  Window::SizeLimits(min, max);
  // At 24 columns the horizontal bar, from column 18 up to 22, still has four cells beside the
  // indicator.
  min = {24, 6};
}

// A close command counts as this window's when it names the window or names none. One that names
// another view is passed on to the base class.
void EditWindow::HandleEvent(Event& event) {
  // The clipboard's window is only hidden when it is closed: the clipboard stays.
  if (editor_->IsClipboard() && event.IsCommand(kClose) &&
      (event.info == nullptr || event.info == this)) {
    Hide();
    event.Clear();
    return;
  }
  Window::HandleEvent(event);
}

}  // namespace calcport::ui
