// The application: the screen's root group holding the desktop, the menu bar on the first row
// and the status line on the last; it runs the event loop and the modal loops.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/terminal/cell_grid.h"
#include "platform/terminal/terminal.h"
#include "ui/canvas.h"
#include "ui/commands.h"
#include "ui/group.h"

namespace calcport::ui {

class Desktop;
class Dialog;
class MenuBar;
class StatusLine;
class Window;

class Application : public Group {
 public:
  // Draws on the terminal and reads the events of `input`: the terminal's own, or a queue that
  // others read too (the program's console).
  Application(terminal::Terminal& terminal, terminal::InputSource& input);
  explicit Application(terminal::Terminal& terminal) : Application(terminal, terminal) {}
  ~Application() override;

  terminal::Terminal& Term() const { return terminal_; }
  Desktop& GetDesktop() const { return *desktop_; }
  MenuBar* GetMenuBar() const { return menuBar_; }
  StatusLine* GetStatusLine() const { return statusLine_; }
  void SetMenuBar(std::unique_ptr<MenuBar> menuBar);
  void SetStatusLine(std::unique_ptr<StatusLine> statusLine);

  // Runs until the quit command, once every window agreed to close; returns kQuit.
  int Run();
  // Runs a nested loop on the view until it ends with a command, and returns that command. A
  // view without an owner is put on the desktop for the time of the loop.
  int ExecView(View& view);
  // A dialog run modally, as ExecView; the caller keeps it and reads its controls afterwards.
  int ExecuteDialog(Dialog& dialog);
  // Puts the window on the desktop and selects it.
  Window* InsertWindow(std::unique_ptr<Window> window);

  // The next event: one put by a view, else one from the terminal (drawing the screen first and
  // sleeping until it comes). Nested loops (menus, dragging) take their events here too.
  Event GetEvent();
  void PutEvent(const Event& event) { pending_.push_back(event); }
  // Hands an event to the innermost modal view, as the loop does.
  void Dispatch(Event& event);
  void EndModal(int command);
  // Called whenever no event is waiting, before the loop sleeps.
  virtual void Idle();
  // An event's work ran out of memory and was abandoned; the views it touched stayed as they
  // were. Called with the memory reserve given back, so that a report can be shown. Beeps.
  virtual void OutOfMemory();

  const CommandSet& Commands() const { return commands_; }
  void SetCommands(const CommandSet& commands);
  void EnableCommands(std::initializer_list<int> commands);
  void DisableCommands(std::initializer_list<int> commands);
  void EnableCommandRange(int first, int last);
  void DisableCommandRange(int first, int last);

  void RequestRedraw() { dirty_ = true; }
  // Draws every view back to front and shows the result.
  void Redraw();
  // The screen as last shown; its changed rows are those that differ from the time before.
  const terminal::CellGrid& Cells() const { return cells_; }
  // Gives the terminal to someone else (a shell) and takes it back.
  void Suspend();
  void Resume();
  // Follows a new terminal size: the desktop takes it, windows stay reachable.
  void SetScreenSize(int columns, int rows);
  // Below this size the terminal shows a message instead of the screen: keys typed meanwhile
  // wait until it is large enough again, so that nothing happens unseen. Mouse events there
  // point at nothing and are dropped. None by default.
  void SetMinimumScreen(Point size) { minimumScreen_ = size; }
  bool ScreenTooSmall() const { return Size().x < minimumScreen_.x || Size().y < minimumScreen_.y; }

  void CaptureMouse(View* view) { capture_ = view; }
  // A view leaving the tree gives up the mouse, for itself and the views inside it.
  void ForgetCapture(const View& leaving);
  // Destroys the view once the current event is done with it.
  void DeleteLater(std::unique_ptr<View> view);
  View* TopModal() const { return modal_.empty() ? nullptr : modal_.back().view; }

  void HandleEvent(Event& event) override;

 private:
  void Layout();
  terminal::CursorState FocusedCursor() const;
  void NoteCommandsChanged(bool changed) { commandsChanged_ |= changed; }

  struct ModalLoop {
    View* view;
    std::optional<int> result;
  };

  terminal::Terminal& terminal_;
  terminal::InputSource& input_;
  terminal::CellGrid cells_;
  Canvas back_;  // drawn afresh each time, then copied into cells_ cell by cell
  Desktop* desktop_ = nullptr;
  MenuBar* menuBar_ = nullptr;
  StatusLine* statusLine_ = nullptr;
  CommandSet commands_;
  bool commandsChanged_ = false;
  bool dirty_ = true;
  std::deque<Event> pending_;
  std::deque<Event> held_;  // keys typed while the screen was too small
  Point minimumScreen_;
  std::vector<ModalLoop> modal_;
  std::vector<std::unique_ptr<View>> doomed_;
  View* capture_ = nullptr;
};

}  // namespace calcport::ui
