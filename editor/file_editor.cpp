// File editors: loading, saving with a backup copy, rescuing, and their window.
#include "editor/file_editor.h"

#include <filesystem>
#include <optional>

#include "platform/files/whole_file.h"
#include "platform/os/errors.h"
#include "textbuf/utf8.h"
#include "ui/application.h"
#include "ui/commands.h"
#include "ui/scroll_bar.h"
#include "ui/status_line.h"

namespace calcport::editor {

// Built of the toolkit's views, events and commands throughout.
using namespace ui;

namespace fs = std::filesystem;

std::string RescueName(const std::string& fileName) {
  const std::string backup = BackupName(fileName);
  return backup.substr(0, backup.size() - 4) + ".SAV";
}

std::string ShortenedInTheMiddle(const std::string& name, size_t width) {
  if (name.size() <= width) return name;
  if (width < 5) return name.substr(name.size() - width);
  const size_t keep = width - 3;
  const size_t tail = (keep + 1) / 2;  // the end, with the name itself, gets the larger half
  return name.substr(0, keep - tail) + "..." + name.substr(name.size() - tail);
}

// ---- FileEditor ----

FileEditor::FileEditor(Rect bounds, ScrollBar* horizontal, ScrollBar* vertical,
                       EditorShared& shared, std::string fileName)
    : Editor(bounds, horizontal, vertical, shared) {
  SetFileName(std::move(fileName));
  loaded_ = LoadFile();
  if (loaded_) NoteRescuedCopy();
}

std::string FileEditor::AbsolutePath(const std::string& fileName) {
  std::error_code ec;
  const fs::path absolute = fileName.empty() ? fs::path() : fs::absolute(fileName, ec);
  return ec ? fileName : absolute.string();
}

void FileEditor::SetFileName(std::string fileName) {
  fileName_ = std::move(fileName);
  path_ = AbsolutePath(fileName_);
}

bool FileEditor::LoadFile() {
  if (fileName_.empty()) return true;
  bool found = false;
  try {
    // Read straight into the text, so that the file is never held twice.
    found = files::ReadWholeFileThrough(path_, [&](size_t size, const files::ReadSome& read) {
      Buffer().LoadFrom(size, read);
    });
  } catch (const os::FileError&) {
    EditorDialogData data{fileName_};
    Ask(EditorDialog::kReadError, data);
    return false;
  } catch (const std::bad_alloc&) {
    EditorDialogData data;
    Ask(EditorDialog::kOutOfMemory, data);
    return false;
  }
  if (!found) return true;  // a new file, written on the first save
  TextChanged();
  // The editor edits bytes: a text written as UTF-8 looks odd, and the user is told why once.
  StatusLine* statusLine = Shared().app ? Shared().app->GetStatusLine() : nullptr;
  if (statusLine && textbuf::HoldsUtf8(Buffer()))
    statusLine->SetNotice("UTF-8 text: every byte shows as its CP437 character; saved unchanged.");
  return true;
}

// A rescued copy that is newer than the file holds text that the file lacks: the user hears of
// it when the file is opened, and decides what to do with it.
void FileEditor::NoteRescuedCopy() {
  if (fileName_.empty() || IsClipboard()) return;
  std::error_code ec;
  const fs::path rescue = RescueName(path_);
  if (!fs::is_regular_file(rescue, ec)) return;
  const auto rescued = fs::last_write_time(rescue, ec);
  if (ec) return;
  const auto saved = fs::last_write_time(path_, ec);
  if (!ec && saved > rescued) return;
  EditorDialogData data{RescueName(fileName_)};
  Ask(EditorDialog::kRescueFound, data);
}

bool FileEditor::Save() {
  if (Untitled()) return SaveAs();
  std::error_code ec;
  if (!Modified() && fs::exists(path_, ec)) return true;
  return SaveFile();
}

bool FileEditor::SaveAs() {
  EditorDialogData data{fileName_};
  if (Ask(EditorDialog::kSaveAs, data) == kCancel || data.name.empty()) return false;
  const std::string path = AbsolutePath(data.name);
  std::error_code ec;
  const bool ownFile = !Untitled() && fs::equivalent(path, path_, ec);
  if (!ownFile && fs::exists(fs::symlink_status(path, ec))) {
    EditorDialogData question{data.name};
    if (Ask(EditorDialog::kReplaceFile, question) != kYes) return false;
  }
  if (!WriteTo(path, data.name)) return false;
  SetFileName(data.name);
  if (auto* window = dynamic_cast<EditWindow*>(Owner())) window->UpdateTitle();
  return true;
}

bool FileEditor::SaveFile() { return WriteTo(path_, fileName_); }

bool FileEditor::WriteTo(const std::string& path, const std::string& shownName) {
  const std::string& text = Buffer().Bytes();
  try {
    // The user opened the file by its name: a link there leads to the file that is saved.
    files::SaveOver(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                    {.backup = true, .link = files::AtLink::kFollow});
  } catch (const files::SaveFailed& error) {
    EditorDialogData data{shownName};
    Ask(error.Creating() ? EditorDialog::kCreateError : EditorDialog::kWriteError, data);
    return false;
  }
  Buffer().MarkSaved();
  TextChanged();
  return true;
}

std::string FileEditor::Rescue() {
  if (IsClipboard() || !Modified()) return {};
  std::string name;
  if (!Untitled()) {
    name = RescueName(path_);
  } else {
    std::error_code ec;
    for (int n = 1; name.empty() || fs::exists(fs::symlink_status(name, ec)); ++n)
      name = n == 1 ? "UNTITLED.SAV" : "UNTITLED" + std::to_string(n) + ".SAV";
  }
  const std::string& text = Buffer().Bytes();
  try {
    // Whatever stands at the rescue name is replaced, never written through.
    files::SaveOver(name, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, {});
  } catch (const os::FileError&) {
    return {};
  }
  return name;
}

void FileEditor::HandleEvent(Event& event) {
  Editor::HandleEvent(event);
  if (event.type != EventType::Command || !GetState(kFocused)) return;
  if (event.command == kSave) Save();
  else if (event.command == kSaveAs) SaveAs();
  else return;
  event.Clear();
}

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
  const uint8_t attr = active ? Colours().frameActive : Colours().framePassive;
  s.Fill(active ? 0xCD : 0xC4, attr);
  if (editor_.Buffer().Modified()) s.Put(0, 0, '*', attr);
  const Point at = editor_.CursorLocation();
  const std::string text = " " + std::to_string(at.y + 1) + ":" + std::to_string(at.x + 1) + " ";
  // Centred on the colon, as far as the width allows.
  const int colon = static_cast<int>(text.find(':'));
  const int x = std::clamp(s.Width() / 2 - colon, 1, std::max(1, s.Width() - static_cast<int>(text.size())));
  s.Write(x, 0, text, attr);
}

// ---- EditWindow ----

EditWindow::EditWindow(Rect bounds, std::string fileName, EditorShared& shared, int number)
    : Window(bounds, {}, number) {
  const Point size = Size();
  ScrollBar* vertical = StandardScrollBar(true);
  ScrollBar* horizontal = Add(std::make_unique<ScrollBar>(Rect{18, size.y - 1, size.x - 2, size.y}));
  editor_ = Add(std::make_unique<FileEditor>(Rect{1, 1, size.x - 1, size.y - 1}, horizontal,
                                             vertical, shared, std::move(fileName)));
  Add(std::make_unique<Indicator>(Rect{2, size.y - 1, 16, size.y}, *editor_));
  editor_->Select();
  UpdateTitle();
}

void EditWindow::UpdateTitle() {
  if (editor_->IsClipboard()) SetTitle("Clipboard");
  else if (editor_->Untitled()) SetTitle("Untitled");
  // The frame keeps its corners, the close and zoom marks and the window number.
  else SetTitle(ShortenedInTheMiddle(editor_->FileName(), static_cast<size_t>(std::max(Size().x - 16, 8))));
}

void EditWindow::ChangeBounds(const Rect& bounds) {
  Window::ChangeBounds(bounds);
  if (editor_) UpdateTitle();
}

void EditWindow::SizeLimits(Point& min, Point& max) const {
  Window::SizeLimits(min, max);
  min = {24, 6};
}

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

}  // namespace calcport::editor
