// The base of everything on screen: a rectangle, relative to its owner, that draws itself and
// handles events.
#pragma once

#include <cstdint>

#include "ui/event.h"
#include "ui/geometry.h"
#include "ui/palette.h"
#include "ui/surface.h"

namespace calcport::ui {

class Group;
class Application;

// kSelected: the view is its owner's current one. kFocused: selected, and every owner up to the
// application too; the focused views form the chain that keys and commands go down.
enum State : uint16_t {
  kVisible = 1 << 0,
  kSelected = 1 << 1,
  kFocused = 1 << 2,
  kDisabled = 1 << 3,
  kModal = 1 << 4,
  kDragging = 1 << 5,
  kCursorVisible = 1 << 6,
  kCursorBlock = 1 << 7,
};

enum Option : uint16_t {
  kSelectable = 1 << 0,
  kTopSelect = 1 << 1,     // selecting it brings it to the front of its owner
  kPreProcess = 1 << 2,    // sees keys and commands before the focused view
  kPostProcess = 1 << 3,   // sees them after the focused view left them
  kTileable = 1 << 4,
  kCentered = 1 << 5,      // placed in the middle of the desktop when run modally
  kShadowed = 1 << 6,      // casts a shadow two columns right and one row down
};

// How a view follows when its owner changes size: which of its edges move with the owner's
// right and bottom edges.
enum Grow : uint8_t {
  kGrowLoX = 1, kGrowLoY = 2, kGrowHiX = 4, kGrowHiY = 8,
  kGrowAll = kGrowLoX | kGrowLoY | kGrowHiX | kGrowHiY,
};

class View {
 public:
  explicit View(Rect bounds);
  virtual ~View() = default;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  Rect Bounds() const { return bounds_; }
  Point Size() const { return bounds_.Size(); }
  Rect Extent() const { return {0, 0, bounds_.Width(), bounds_.Height()}; }
  // Moves and sizes the view within its size limits, and asks for a redraw.
  void Locate(Rect bounds);
  virtual void SizeLimits(Point& min, Point& max) const;
  // Takes the bounds as they are; groups pass the change on to their views.
  virtual void ChangeBounds(const Rect& bounds);
  // The bounds after the owner's size changed by `delta`.
  virtual Rect BoundsAfterOwnerResize(Point delta) const;

  virtual void Draw(Surface& surface) = 0;
  // The colours of the window the view is drawn in: its own when it sets them (a window does),
  // else its owner's, up the chain; the blue window's outside every window.
  const palette::WindowColours& Colours() const;
  virtual void HandleEvent(Event& event);
  // Asked before the view is closed, or before the program quits: may it end?
  virtual bool Valid(int command);

  bool GetState(uint16_t flag) const { return (state_ & flag) != 0; }
  virtual void SetState(uint16_t flag, bool on);
  uint16_t Options() const { return options_; }
  void SetOptions(uint16_t flags, bool on);
  uint8_t GrowMode() const { return growMode_; }
  void SetGrowMode(uint8_t mode) { growMode_ = mode; }

  void Show() { SetState(kVisible, true); }
  void Hide() { SetState(kVisible, false); }
  // Makes this view its owner's current one (and, with kTopSelect, brings it to the front).
  void Select();
  void Focus() { Select(); }

  Group* Owner() const { return owner_; }
  void SetOwner(Group* owner) { owner_ = owner; }
  // The application at the top of the owner chain, or none while the view is not in one.
  Application* App() const;

  Point MakeGlobal(Point local) const;
  Point MakeLocal(Point global) const;
  bool ContainsGlobal(Point global) const;

  // The cursor, in the view's coordinates, shown while the view is the focused one.
  void SetCursor(int x, int y) { cursor_ = {x, y}; }
  Point Cursor() const { return cursor_; }
  void ShowCursor() { SetState(kCursorVisible, true); }
  void HideCursor() { SetState(kCursorVisible, false); }

  // Asks the application to draw the screen again before it waits for the next event.
  void DrawView();
  void PutEvent(const Event& event);
  bool CommandEnabled(int command) const;
  void EnableCommands(std::initializer_list<int> commands);
  void DisableCommands(std::initializer_list<int> commands);
  // Ends the innermost modal loop with the command.
  void EndModal(int command);
  // The mouse events go to this view until the button is released.
  void CaptureMouse();
  void ReleaseMouse();
  void Beep();

 protected:
  virtual const palette::WindowColours* OwnColours() const { return nullptr; }

  uint16_t options_ = 0;

 private:
  Rect bounds_;
  Group* owner_ = nullptr;
  uint16_t state_ = kVisible;
  uint8_t growMode_ = 0;
  Point cursor_;
};

}  // namespace calcport::ui
