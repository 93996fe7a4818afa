// The editor application.
#include "editor/editor_application.h"

#include <algorithm>
#include <new>

#include "editor/editor_dialogs.h"
#include "editor/file_editor.h"
#include "editor/pocket_calculator.h"
#include "platform/terminal/terminal.h"
#include "ui/chdir_dialog.h"
#include "ui/commands.h"
#include "ui/desktop.h"
#include "ui/file_dialog.h"
#include "ui/menu_bar.h"
#include "ui/message_box.h"
#include "ui/status_line.h"

namespace calcport::editor {

using terminal::Key;
using terminal::KeyEvent;
using terminal::kAlt;
using terminal::kCtrl;
using terminal::kShift;
using ui::MenuItem;

EditorApplication::EditorApplication(terminal::Terminal& terminal, terminal::InputSource& input,
                                     ShellRunner shell)
    : ui::Application(terminal, input), shell_(std::move(shell)) {
  // On the PC the heap of the editor was capped (MaxHeapSize, 2048 paragraphs of 16 bytes) so
  // that the rest of memory stayed free for the DOS shell and the program around the editor.
  // Here the shell is a process of its own and memory is the process's: there is no cap, and
  // the one thing that remains is that a window or calculator that cannot be had is reported
  // (OutOfMemory) instead of ending the program.
  // The terminal shows a message in place of a screen smaller than 80x24.
  SetMinimumScreen({terminal::kSmallestScreen.columns, terminal::kSmallestScreen.rows});
  InitMenuBar();
  InitStatusLine();
  DisableCommands({kCut, kCopy, kPaste, kUndo, kClear, kSave, kSaveAs,
                   kFind, kReplace, kSearchAgain});
  if (!shell_) DisableCommands({kDosShell});
  shared_.app = this;
  shared_.dialog = StdEditorDialog;
  clipboardWindow_ = OpenEditor("", false);
  if (clipboardWindow_) {
    shared_.clipboard = &clipboardWindow_->GetEditor();
    clipboardWindow_->UpdateTitle();
  }
}

EditorApplication::~EditorApplication() { shared_.clipboard = nullptr; }

void EditorApplication::InitMenuBar() {
  std::vector<MenuItem> file = {
      MenuItem::Command("~N~ew", kNew),
      MenuItem::Command("~O~pen...", kOpen, KeyEvent::Of(Key::F3), "F3"),
      MenuItem::Command("~S~ave", kSave, KeyEvent::Of(Key::F2), "F2"),
      MenuItem::Command("S~a~ve as...", kSaveAs),
      MenuItem::Command("Save a~l~l", kSaveAll),
      MenuItem::Separator(),
      MenuItem::Command("~C~hange dir...", kChangeDir),
      MenuItem::Command("~D~OS shell", kDosShell),
      MenuItem::Command("E~x~it", ui::kQuit, KeyEvent::Char('x', kAlt), "Alt+X"),
  };
  std::vector<MenuItem> edit = {
      MenuItem::Command("~U~ndo", kUndo),
      MenuItem::Separator(),
      MenuItem::Command("Cu~t~", kCut, KeyEvent::Of(Key::Del, kShift), "Shift+Del"),
      MenuItem::Command("~C~opy", kCopy, KeyEvent::Of(Key::Ins, kCtrl), "Ctrl+Ins"),
      MenuItem::Command("~P~aste", kPaste, KeyEvent::Of(Key::Ins, kShift), "Shift+Ins"),
      MenuItem::Command("C~l~ear", kClear, KeyEvent::Of(Key::Del, kCtrl), "Ctrl+Del"),
  };
  std::vector<MenuItem> search = {
      MenuItem::Command("~F~ind...", kFind),
      MenuItem::Command("~R~eplace...", kReplace),
      MenuItem::Command("~S~earch again", kSearchAgain),
  };
  std::vector<MenuItem> windows = {
      MenuItem::Command("~T~ile", ui::kTile),
      MenuItem::Command("C~a~scade", ui::kCascade),
      MenuItem::Command("Cl~o~se all", ui::kCloseAll),
      MenuItem::Separator(),
      MenuItem::Command("~S~ize/Move", ui::kResize, KeyEvent::Of(Key::F5, kCtrl), "Ctrl+F5"),
      MenuItem::Command("~Z~oom", ui::kZoom, KeyEvent::Of(Key::F5), "F5"),
      MenuItem::Command("~N~ext", ui::kNext, KeyEvent::Of(Key::F6), "F6"),
      MenuItem::Command("~P~revious", ui::kPrevious, KeyEvent::Of(Key::F6, kShift), "Shift+F6"),
      MenuItem::Command("~C~lose", ui::kClose, KeyEvent::Of(Key::F3, kAlt), "Alt+F3"),
      MenuItem::Separator(),
      MenuItem::Command("Ca~l~culator", kCalculator),
  };
  const ui::Rect bar = {0, 0, Size().x, 1};
  SetMenuBar(std::make_unique<ui::MenuBar>(
      bar, std::vector<MenuItem>{MenuItem::Submenu("~F~ile", std::move(file)),
                                 MenuItem::Submenu("~E~dit", std::move(edit)),
                                 MenuItem::Submenu("~S~earch", std::move(search)),
                                 MenuItem::Submenu("~W~indows", std::move(windows))}));
}

void EditorApplication::InitStatusLine() {
  const ui::Rect line = {0, Size().y - 1, Size().x, Size().y};
  SetStatusLine(std::make_unique<ui::StatusLine>(
      line, std::vector<ui::StatusItem>{
                {"~F2~ Save", KeyEvent::Of(Key::F2), kSave},
                {"~F3~ Open", KeyEvent::Of(Key::F3), kOpen},
                {"~Alt-F3~ Close", KeyEvent::Of(Key::F3, kAlt), ui::kClose},
                {"~F5~ Zoom", KeyEvent::Of(Key::F5), ui::kZoom},
                {"~F6~ Next", KeyEvent::Of(Key::F6), ui::kNext},
                {"~F10~ Menu", KeyEvent::Of(Key::F10), ui::kMenu},
                {"", KeyEvent::Of(Key::F5, kCtrl), ui::kResize},
            }));
}

void EditorApplication::OutOfMemory() {
  ui::MessageBox(*this, "Not enough memory for this operation.", ui::kError | ui::kOkButton);
}

EditWindow* EditorApplication::OpenEditor(const std::string& fileName, bool visible) {
  // The whole name, however long: only the title shortens it.
  std::unique_ptr<EditWindow> window;
  try {
    window = std::make_unique<EditWindow>(GetDesktop().Extent(), fileName, shared_);
  } catch (const std::bad_alloc&) {
    OutOfMemory();
    return nullptr;
  }
  if (!window->GetEditor().Loaded()) return nullptr;
  if (visible) {
    // A new window fills the desktop; over one shown before, it starts a cell further in.
    ui::Point minimum, maximum;
    window->SizeLimits(minimum, maximum);
    window->ChangeBounds(GetDesktop().PlaceNewWindow(window->Bounds(), minimum));
    return static_cast<EditWindow*>(InsertWindow(std::move(window)));
  }
  // A hidden window goes to the back and is never the one the keys go to.
  window->Hide();
  EditWindow* raw = GetDesktop().Add(std::move(window));
  GetDesktop().SendToBack(raw);
  return raw;
}

void EditorApplication::Open() {
  ui::FileDialog dialog("*.TXT", "Open file", "~N~ame", ui::FileDialog::kOpenButton, kOpenHistory);
  dialog.SetName("*.TXT");
  if (ExecuteDialog(dialog) != ui::kCancel) OpenEditor(dialog.FileName(), true);
}

void EditorApplication::ChangeDir() {
  ui::ChDirDialog dialog(0);
  ExecuteDialog(dialog);
}

void EditorApplication::SaveAll() {
  // A copy of the list, front first: an untitled text asks for its name through a dialog,
  // which joins the desktop while it runs.
  // An untitled one comes to the front first, so that the user sees which text is to be named;
  // the window that was in front is in front again afterwards.
  const std::vector<ui::Window*> windows = GetDesktop().Windows();
  ui::View* front = GetDesktop().Current();
  for (auto w = windows.rbegin(); w != windows.rend(); ++w) {
    auto* window = dynamic_cast<EditWindow*>(*w);
    if (!window || window == clipboardWindow_) continue;
    FileEditor& editor = window->GetEditor();
    if (!editor.Modified()) continue;
    if (editor.Untitled()) window->Select();
    editor.Save();
  }
  const std::vector<ui::View*>& now = GetDesktop().Subviews();
  if (front && std::find(now.begin(), now.end(), front) != now.end()) front->Select();
}

void EditorApplication::DosShell() {
  if (!shell_) return;
  Suspend();
  const bool ran = shell_();
  Resume();
  if (!ran) ui::MessageBox(*this, "Could not start the shell.", ui::kError | ui::kOkButton);
}

void EditorApplication::NewCalculator() {
  try {
    auto calculator = std::make_unique<PocketCalculator>();
    const ui::Rect d = GetDesktop().Extent();
    const ui::Point s = calculator->Size();
    calculator->ChangeBounds(GetDesktop().PlaceNewWindow(
        ui::Rect::Sized(std::max(0, (d.Width() - s.x) / 2), std::max(0, (d.Height() - s.y) / 2),
                        s.x, s.y),
        s));
    InsertWindow(std::move(calculator));
  } catch (const std::bad_alloc&) {
    OutOfMemory();
  }
}

void EditorApplication::HandleEvent(ui::Event& event) {
  ui::Application::HandleEvent(event);
  if (event.type != ui::EventType::Command) return;
  switch (event.command) {
    case kOpen: Open(); break;
    case kNew: OpenEditor("", true); break;
    case kChangeDir: ChangeDir(); break;
    case kCalculator: NewCalculator(); break;
    case kSaveAll: SaveAll(); break;
    case kDosShell: DosShell(); break;
    default: return;
  }
  event.Clear();
}

}  // namespace calcport::editor
