// The desktop and its window arrangements.
#include "ui/desktop.h"

#include <algorithm>
#include <cmath>

#include "ui/application.h"
#include "ui/palette.h"
#include "ui/window.h"

namespace calcport::ui {

// Arranges windows by reading the subviews back to front and then moving, selecting or closing
// them. Windows gives the visible ones and Tileable the part of those that Tile and Cascade may
// move; both are built afresh on each call, so no list has to be kept up to date. HandleEvent lets
// the group go first and then acts on the window commands and Alt with a digit.
Desktop::Desktop(Rect bounds) : Group(bounds) { options_ |= kSelectable; }

void Desktop::DrawBackground(Surface& surface) {
  surface.Fill(palette::kDesktop.pattern, palette::kDesktop.background);
}

std::vector<Window*> Desktop::Windows() const {
  std::vector<Window*> windows;
  for (View* v : Subviews())
    if (auto* w = dynamic_cast<Window*>(v); w && w->GetState(kVisible)) windows.push_back(w);
  return windows;
}

std::vector<Window*> Desktop::Tileable() const {
  std::vector<Window*> windows;
  for (Window* w : Windows())
    if (w->Options() & kTileable) windows.push_back(w);
  return windows;
}

// Edge `index` of a span cut into `parts`. Neighbouring tiles compute their common edge with the
// same call, so rounding leaves no gap or overlap: 0 to 80 in 3 parts has edges 0, 26, 53 and 80.
static int Divide(int lo, int hi, int parts, int index) { return lo + (hi - lo) * index / parts; }

Rect TileRect(const Rect& area, int count, int index) {
  // As many rows as the square root allows, then enough columns for every window. When the
  // grid has spare cells, the leftmost columns hold one window fewer, and those windows are
  // taller.
  const int rows = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(count))));
  // Rounded up. Five windows get 2 rows and 3 columns, which is 6 cells, so one column is short:
  // index 0 fills the first column alone, and 1 to 4 fill the other two in pairs.
  const int columns = (count + rows - 1) / rows;
  const int shortColumns = columns * rows - count;
  const int inShort = shortColumns * (rows - 1);
  int column, row, rowsHere;
  // With a single row there are no spare cells and inShort is 0, so the divisions by rows - 1 are
  // not reached.
  if (index < inShort) {
    column = index / (rows - 1);
    row = index % (rows - 1);
    rowsHere = rows - 1;
  } else {
    column = shortColumns + (index - inShort) / rows;
    row = (index - inShort) % rows;
    rowsHere = rows;
  }
  return {Divide(area.x1, area.x2, columns, column), Divide(area.y1, area.y2, rowsHere, row),
          Divide(area.x1, area.x2, columns, column + 1),
          Divide(area.y1, area.y2, rowsHere, row + 1)};
}

void Desktop::Tile() {
  std::vector<Window*> windows = Tileable();
  const int n = static_cast<int>(windows.size());
  // The list runs back to front while tile 0 is for the front window, hence the reversed index.
  for (int i = 0; i < n; ++i) windows[n - 1 - i]->Locate(TileRect(Extent(), n, i));
}

void Desktop::Cascade() {
  std::vector<Window*> windows = Tileable();
  if (windows.empty()) return;
  Point min, max;
  windows.front()->SizeLimits(min, max);
  // How far the offset may grow before a window would fall below the minimum size, taken from the
  // rearmost window. Windows beyond that share the last offset.
  const int room = std::max(0, std::min(Size().x - min.x, Size().y - min.y));
  const int n = static_cast<int>(windows.size());
  for (int i = 0; i < n; ++i) {
    const int offset = std::min(i, room);
    windows[i]->Locate({offset, offset, Size().x, Size().y});
  }
}

void Desktop::Next() {
  std::vector<Window*> windows = Windows();
  if (windows.size() < 2) return;
  Window* front = windows.back();
  SendToBack(front);
  // The list was taken before the reordering, so this is still the window that stood just behind
  // the front one.
  windows[windows.size() - 2]->Select();
}

void Desktop::Previous() {
  std::vector<Window*> windows = Windows();
  if (windows.size() < 2) return;
  windows.front()->Select();
}

bool Desktop::CloseAll() {
  // Two passes: all windows are asked first, from the front, and a single refusal leaves them all
  // open. The second pass closes without asking again.
  std::vector<Window*> windows = Windows();
  for (auto w = windows.rbegin(); w != windows.rend(); ++w)
    if (!(*w)->Valid(kClose)) return false;
  for (Window* w : windows) w->Close(/*ask=*/false);
  return true;
}

Rect Desktop::PlaceNewWindow(Rect bounds, Point minimum) const {
  const Rect area = Extent();
  const bool toCorner = bounds.x2 == area.x2 && bounds.y2 == area.y2;
  const std::vector<Window*> windows = Windows();
  Rect r = bounds;
  // Each step tries a new origin on the diagonal, and n windows can occupy at most n of them, so n
  // + 1 tries are enough.
  for (size_t step = 0; step <= windows.size(); ++step) {
    const bool taken = std::any_of(windows.begin(), windows.end(),
                                   [&](const Window* w) { return w->Bounds().Origin() == r.Origin(); });
    if (!taken) return r;
    // A window filling 0, 0 to 80, 23 of a desktop that size becomes 1, 1 to 80, 23: it shrinks
    // instead of sliding out.
    r = toCorner ? Rect{r.x1 + 1, r.y1 + 1, r.x2, r.y2} : r.Moved(1, 1);
    if (r.Width() < minimum.x || r.Height() < minimum.y || r.x2 > area.x2 || r.y2 > area.y2)
      return bounds;
  }
  return bounds;
}

void Desktop::UpdateCommands() {
  if (Tileable().empty()) DisableCommands({kTile, kCascade});
  else EnableCommands({kTile, kCascade});
  if (Windows().empty()) DisableCommands({kCloseAll});
  else EnableCommands({kCloseAll});
  // Without a visible current window these are switched off; this method does not switch them on
  // again.
  const View* current = Current();
  if (!current || !current->GetState(kVisible))
    DisableCommands({kNext, kPrevious, kClose, kZoom, kResize});
}

void Desktop::HandleEvent(Event& event) {
  Group::HandleEvent(event);
  if (event.type == EventType::Command) {
    switch (event.command) {
      case kNext: Next(); break;
      case kPrevious: Previous(); break;
      case kTile: Tile(); break;
      case kCascade: Cascade(); break;
      case kCloseAll: CloseAll(); break;
      default: return;
    }
    event.Clear();
  } else if (event.IsAltChar() && event.key.ch >= '1' && event.key.ch <= '9') {
    // Looks among the visible windows, so the number of a hidden one selects nothing and the event
    // stays uncleared.
    for (Window* w : Windows())
      if (w->Number() == event.key.ch - '0') {
        w->Select();
        event.Clear();
        return;
      }
  }
}

}  // namespace calcport::ui
