// The desktop: the area between the menu bar and the status line, with its background pattern,
// that holds the windows and arranges them.
#pragma once

#include <vector>

#include "ui/group.h"

namespace calcport::ui {

class Window;

class Desktop : public Group {
 public:
  explicit Desktop(Rect bounds);

  // The visible windows, back to front.
  std::vector<Window*> Windows() const;
  // Side by side in columns and rows, the front window at the top left.
  void Tile();
  // Stacked with each window one cell right of and below the one behind it.
  void Cascade();
  // The front window goes to the back and the one behind it comes forward.
  void Next();
  // The window at the back comes to the front: Next undone.
  void Previous();
  // Closes every window, when each one agrees; returns whether they all did.
  bool CloseAll();
  // Where a new window goes: at `bounds`, or, while a shown window already starts there, one
  // cell further right and down, so that it is seen beside the one before. A window that
  // reaches the desktop's lower right corner keeps the corner and gets smaller; one that would
  // get smaller than `minimum` or leave the desktop goes at `bounds` after all.
  Rect PlaceNewWindow(Rect bounds, Point minimum) const;
  // The window commands are on only while there is a window for them.
  void UpdateCommands();

  void HandleEvent(Event& event) override;

 protected:
  void DrawBackground(Surface& surface) override;

 private:
  std::vector<Window*> Tileable() const;
};

// Where tile `index` of `count` tiles goes inside `area`: the columns and rows the tiles are laid
// out in, the front window first. Exposed for the geometry tests.
Rect TileRect(const Rect& area, int count, int index);

}  // namespace calcport::ui
