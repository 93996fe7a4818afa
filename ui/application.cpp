// The application's event loop, modal loops, commands and drawing.
#include "ui/application.h"

#include <algorithm>
#include <new>

#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/memory_reserve.h"
#include "ui/menu_bar.h"
#include "ui/status_line.h"
#include "ui/window.h"

namespace calcport::ui {

// Runs the screen's event loop: ExecView pushes a modal entry, then takes events from GetEvent and
// passes them to Dispatch until EndModal gives that entry a result. Run is the same loop with the
// application itself as the modal view, so nested loops share the event queues, the mouse capture
// and the command set. Between events GetEvent also destroys doomed views and broadcasts command
// changes. Layout and command changes set dirty_, and the drawing waits until GetEvent has no
// queued event to hand out.
Application::Application(terminal::Terminal& terminal, terminal::InputSource& input)
    : Group(Rect::Sized(0, 0, terminal.Size().columns, terminal.Size().rows)),
      terminal_(terminal),
      input_(input),
      cells_(Size().x, Size().y),
      back_(Size().x, Size().y) {
  SetState(kSelected | kFocused, true);
  desktop_ = Add(std::make_unique<Desktop>(Extent()));
  Layout();
  MemoryReserve::Refill();
}

Application::~Application() {
  // Doomed views are destroyed here, while the application's own members still exist.
  capture_ = nullptr;
  doomed_.clear();
}

void Application::SetMenuBar(std::unique_ptr<MenuBar> menuBar) {
  if (menuBar_) Remove(menuBar_);
  menuBar_ = Add(std::move(menuBar));
  Layout();
}

void Application::SetStatusLine(std::unique_ptr<StatusLine> statusLine) {
  if (statusLine_) Remove(statusLine_);
  statusLine_ = Add(std::move(statusLine));
  Layout();
}

// Gives each bar one row and the desktop the rest: on an 80 by 25 screen with both bars the
// desktop runs from row 1 up to, but not including, row 24. Without a bar, its row goes to the
// desktop.
void Application::Layout() {
  const Rect all = Extent();
  Rect desk = all;
  if (menuBar_) {
    menuBar_->ChangeBounds({0, 0, all.x2, 1});
    desk.y1 = 1;
  }
  if (statusLine_) {
    statusLine_->ChangeBounds({0, all.y2 - 1, all.x2, all.y2});
    desk.y2 = all.y2 - 1;
  }
  desktop_->ChangeBounds(desk);
  dirty_ = true;
}

void Application::SetScreenSize(int columns, int rows) {
  columns = std::max(columns, 1);
  // Three rows leave one for each bar and one for the desktop.
  rows = std::max(rows, 3);
  cells_.Resize(columns, rows);
  back_.Resize(columns, rows);
  // The new bounds must be set before Layout, which reads them through Extent().
  View::ChangeBounds(Rect::Sized(0, 0, columns, rows));
  Layout();
}

int Application::Run() {
  for (;;) {
    // EndModal with another command ends this pass only; the loop is entered again until the
    // result is kQuit.
    const int result = ExecView(*this);
    if (result == kQuit) return result;
  }
}

int Application::ExecView(View& view) {
  // The commands that were on come back when the loop ends, whatever the modal view and the
  // views it focused turned on or off meanwhile.
  const CommandSet savedCommands = commands_;
  Group* previousOwner = view.Owner();
  View* previousCurrent = nullptr;
  // A view that has an owner, or the application itself, runs where it is; any other is lent to
  // the desktop until the loop ends.
  const bool borrowed = !previousOwner && &view != this;
  if (borrowed) {
    if (view.Options() & kCentered) {
      const Rect d = desktop_->Extent();
      const Point s = view.Size();
      // On an 80 by 23 desktop a 40 by 11 view lands at x 20, y 6. A view larger than the desktop
      // starts at 0 instead of a negative position.
      const int x = std::max(0, (d.Width() - s.x) / 2), y = std::max(0, (d.Height() - s.y) / 2);
      view.ChangeBounds(Rect::Sized(x, y, s.x, s.y));
    }
    previousCurrent = desktop_->Current();
    desktop_->InsertBorrowed(view);
  }
  if (Group* owner = view.Owner()) {
    if (!borrowed) previousCurrent = owner->Current();
    view.Select();
  }
  view.SetState(kModal, true);
  modal_.push_back({&view, std::nullopt});
  dirty_ = true;
  // Undone however the loop ends, so that a view run modally never stays on the desktop.
  struct Unwind {
    Application& app;
    View& view;
    bool borrowed;
    View* previousCurrent;
    const CommandSet& savedCommands;
    ~Unwind() {
      app.modal_.pop_back();
      view.SetState(kModal, false);
      bool previousStays = true;
      if (borrowed) {
        app.desktop_->Remove(&view);
        // The view that was current may have been closed meanwhile; its commands then stay off.
        const std::vector<View*>& views = app.desktop_->Subviews();
        // The pointer is only compared until it is found among the subviews, as its view may be
        // destroyed by now. When no view was current, the commands are restored as well.
        previousStays = !previousCurrent ||
                        std::find(views.begin(), views.end(), previousCurrent) != views.end();
        if (previousCurrent && previousStays) previousCurrent->Select();
      }
      if (&view != &app && previousStays) app.SetCommands(savedCommands);
      app.dirty_ = true;
    }
  } unwind{*this, view, borrowed, previousCurrent, savedCommands};
  // The entry is looked up afresh each time: a handler may run a nested ExecView, which can move
  // the vector's contents, but this loop's entry is the last again when that returns.
  while (!modal_.back().result) {
    Event event = GetEvent();
    try {
      Dispatch(event);
    } catch (const std::bad_alloc&) {
      const MemoryReserve::Spent spent;
      OutOfMemory();
      dirty_ = true;
    }
  }
  return *modal_.back().result;
}

int Application::ExecuteDialog(Dialog& dialog) { return ExecView(dialog); }

void Application::ForgetCapture(const View& leaving) {
  // Walks up from the capturing view, so the capture is dropped when the leaving view is that view
  // or one of its ancestors.
  for (const View* v = capture_; v; v = v->Owner())
    if (v == &leaving) {
      capture_ = nullptr;
      return;
    }
}

Window* Application::InsertWindow(std::unique_ptr<Window> window) {
  Window* raw = desktop_->Add(std::move(window));
  raw->Select();
  return raw;
}

void Application::EndModal(int command) {
  // The first result stands until the loop ends, and the outer loops are not touched. With no loop
  // running the call does nothing.
  if (!modal_.empty() && !modal_.back().result) modal_.back().result = command;
}

void Application::DeleteLater(std::unique_ptr<View> view) {
  if (capture_ == view.get()) capture_ = nullptr;
  if (view) doomed_.push_back(std::move(view));
}

Event Application::GetEvent() {
  // Views given to DeleteLater die here and not at once, since the handler that gave them up may
  // still have been running inside them.
  doomed_.clear();
  for (;;) {
    if (!pending_.empty()) {
      Event e = pending_.front();
      pending_.pop_front();
      return e;
    }
    desktop_->UpdateCommands();
    if (commandsChanged_) {
      // Cleared before the broadcast, so that a command change made by a handler brings another
      // broadcast on a later round.
      commandsChanged_ = false;
      Event e = Event::OfBroadcast(kCommandSetChanged);
      Group::HandleEvent(e);
      dirty_ = true;
    }
    Idle();
    // Idle may have put events; they go out before any drawing or sleeping.
    if (!pending_.empty()) continue;
    if (!held_.empty() && !ScreenTooSmall()) {
      Event e = held_.front();
      held_.pop_front();
      return e;
    }
    if (dirty_) Redraw();
    terminal::InputEvent input;
    if (!input_.NextEvent(input, -1)) continue;
    if (const auto* key = std::get_if<terminal::KeyEvent>(&input)) {
      if (!ScreenTooSmall() && held_.empty()) return Event::OfKey(*key);
      // Later keys and pastes queue behind those already held, which keeps them in the order they
      // came.
      held_.push_back(Event::OfKey(*key));
      continue;
    }
    if (const auto* mouse = std::get_if<terminal::MouseEvent>(&input)) {
      if (!ScreenTooSmall()) return Event::OfMouse(*mouse);
      continue;
    }
    if (auto* paste = std::get_if<terminal::PasteEvent>(&input)) {
      Event e = Event::OfPaste(std::move(paste->text));
      if (!ScreenTooSmall() && held_.empty()) return e;
      held_.push_back(std::move(e));
      continue;
    }
    // A resize is used up here. The next round hands out a held event if the screen is now large
    // enough, or else redraws at the new size before waiting.
    if (const auto* resize = std::get_if<terminal::ResizeEvent>(&input))
      SetScreenSize(resize->columns, resize->rows);
  }
}

void Application::Idle() {}

void Application::OutOfMemory() { terminal_.Bell(); }

void Application::Dispatch(Event& event) {
  View* top = TopModal();
  if (!top || event.Handled()) return;
  if (event.type == EventType::Mouse) {
    if (capture_) {
      // While captured, the mouse goes to this view wherever it points. The handler may itself
      // release the capture or pass it on, so the view is remembered and released only if it still
      // holds the mouse.
      View* target = capture_;
      target->HandleEvent(event);
      if (event.mouse.action == terminal::MouseAction::Release && capture_ == target)
        target->ReleaseMouse();
      return;
    }
    // Outside a modal view only the status line answers; the modal view still hears of the
    // click, so that a drop-down list can close.
    if (top != this && !top->ContainsGlobal(event.Where()) && statusLine_ &&
        statusLine_->ContainsGlobal(event.Where())) {
      statusLine_->HandleEvent(event);
    } else {
      top->HandleEvent(event);
    }
    return;
  }
  // The status line sees every key first, under a modal dialog too.
  if (event.type == EventType::Key && statusLine_) statusLine_->HandleEvent(event);
  if (!event.Handled()) top->HandleEvent(event);
}

void Application::HandleEvent(Event& event) {
  Group::HandleEvent(event);
  if (event.IsCommand(kQuit)) {
    // The subviews had the command first. Valid can still refuse to quit, and the event is cleared
    // either way.
    if (Valid(kQuit)) EndModal(kQuit);
    event.Clear();
  }
}

void Application::SetCommands(const CommandSet& commands) {
  // The comparison needs the old set, so it comes before the assignment; setting an equal set
  // causes no broadcast.
  NoteCommandsChanged(!(commands == commands_));
  commands_ = commands;
}

void Application::EnableCommands(std::initializer_list<int> commands) {
  NoteCommandsChanged(commands_.Enable(commands));
}
void Application::DisableCommands(std::initializer_list<int> commands) {
  NoteCommandsChanged(commands_.Disable(commands));
}
void Application::EnableCommandRange(int first, int last) {
  NoteCommandsChanged(commands_.EnableRange(first, last));
}
void Application::DisableCommandRange(int first, int last) {
  NoteCommandsChanged(commands_.DisableRange(first, last));
}

terminal::CursorState Application::FocusedCursor() const {
  terminal::CursorState hidden;
  hidden.visible = false;
  const View* v = this;
  // Follows the current view of each group down to the innermost one. Its caret is shown only if
  // that view is focused, wants it visible and has it inside its own extent.
  while (const auto* g = dynamic_cast<const Group*>(v)) {
    if (!g->Current()) break;
    v = g->Current();
  }
  if (v == this || !v->GetState(kCursorVisible) || !v->GetState(kFocused)) return hidden;
  const Point local = v->Cursor();
  if (!v->Extent().Contains(local)) return hidden;
  const Point at = v->MakeGlobal(local);
  return {at.x, at.y, true, v->GetState(kCursorBlock)};
}

void Application::Redraw() {
  // Cleared first, so that a redraw requested during the drawing is kept for the next round.
  dirty_ = false;
  // Back to front, the views overwrite each other; drawn straight onto the shown grid, every row
  // would count as changed. Copying the finished picture marks only the rows that differ.
  Surface surface(back_);
  Draw(surface);
  for (int y = 0; y < back_.Rows(); ++y)
    for (int x = 0; x < back_.Columns(); ++x) cells_.Put(x, y, back_.At(x, y));
  terminal_.Present(cells_, FocusedCursor());
  // The change marks are cleared only after Present has had the grid with them.
  cells_.ClearChanged();
}

void Application::Suspend() { terminal_.Suspend(); }

void Application::Resume() {
  terminal_.Resume();
  const terminal::ScreenSize size = terminal_.Size();
  // The terminal may have changed size while it was given away.
  if (size.columns != Size().x || size.rows != Size().y) SetScreenSize(size.columns, size.rows);
  Redraw();
}

}  // namespace calcport::ui
