// Check boxes and radio buttons.
#include "ui/cluster.h"

#include <algorithm>

#include "ui/group.h"
#include "ui/hot_text.h"
#include "ui/palette.h"

namespace calcport::ui {

using terminal::Key;
using terminal::MouseAction;

// Lays items out in columns, filled from top to bottom, and turns keys and mouse presses into Move
// and Press. Move shifts the focus and tells the subclass through MovedTo; Press changes value_,
// whose meaning belongs to the subclass. The post-process option lets a cluster without the focus
// see keys the focused control left alone, which is how plain hot letters reach it.
Cluster::Cluster(Rect bounds, std::vector<std::string> items)
    : View(bounds), items_(std::move(items)) {
  options_ |= kSelectable | kPostProcess;
}

void Cluster::SetValue(uint32_t value) {
  value_ = value;
  DrawView();
}

// All columns are as wide as the longest item needs: five cells of marker, the text and one blank.
// A longest text of 4 gives 10.
int Cluster::ColumnWidth() const {
  int width = 0;
  for (const std::string& item : items_) width = std::max(width, HotLength(item) + 6);
  return width;
}

// The reverse of the layout in Draw, or -1 where there is no item. With 3 rows and columns 10
// wide, the point (12, 1) is in column 1 and gives item 1 * 3 + 1 = 4.
int Cluster::ItemAt(Point local) const {
  const int rows = std::max(1, Size().y);
  const int column = local.x / std::max(1, ColumnWidth());
  const int item = column * rows + local.y;
  if (local.x < 0 || local.y < 0 || local.y >= rows || item >= static_cast<int>(items_.size()))
    return -1;
  return item;
}

void Cluster::Move(int item) {
  const int n = static_cast<int>(items_.size());
  if (n == 0) return;
  // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added n:
  // with 4 items, -1 becomes 3 and 4 becomes 0.
  focused_ = ((item % n) + n) % n;
  // The 2 puts the cursor on the mark between the brackets.
  SetCursor((focused_ / std::max(1, Size().y)) * ColumnWidth() + 2, focused_ % std::max(1, Size().y));
  MovedTo(focused_);
  DrawView();
}

void Cluster::Draw(Surface& s) {
  const palette::ClusterColours& c = palette::kCluster;
  s.Fill(' ', c.normal);
  const int rows = std::max(1, Size().y);
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    const int x = (i / rows) * ColumnWidth(), y = i % rows;
    const uint8_t attr = GetState(kFocused) && i == focused_ ? c.focusedItem : c.normal;
    s.Fill({x, y, x + ColumnWidth(), y + 1}, ' ', attr);
    s.Write(x, y, Marker(On(i)), attr);
    s.WriteHot(x + 5, y, items_[i], attr, c.hot);
  }
}

void Cluster::HandleEvent(Event& event) {
  View::HandleEvent(event);
  if (event.type == EventType::Mouse) {
    if (event.mouse.action != MouseAction::Press && event.mouse.action != MouseAction::DoubleClick)
      return;
    const int item = ItemAt(MakeLocal(event.Where()));
    if (item >= 0) {
      Move(item);
      Press(item);
    }
    // A press between items is used up as well.
    event.Clear();
    return;
  }
  if (event.type != EventType::Key) return;
  const Group* owner = Owner();
  const bool post = owner && owner->CurrentPhase() == Group::Phase::PostProcess;
  // In the post-process phase the arrows and Space are left alone; hot letters alone count there.
  const bool focused = GetState(kFocused) && !post;
  if (focused && event.key.modifiers == terminal::kNoModifier) {
    switch (event.key.key) {
      case Key::Up: Move(focused_ - 1); event.Clear(); return;
      case Key::Down: Move(focused_ + 1); event.Clear(); return;
      case Key::Char:
        if (event.key.ch == ' ') {
          Press(focused_);
          event.Clear();
          return;
        }
        break;
      default:
        break;
    }
  }
  // A hot letter: with Alt from anywhere in the dialog, alone when this has the focus or when
  // the focused control left the key alone.
  if (event.IsAltChar() || (event.IsPrintable() && (focused || post))) {
    for (int i = 0; i < static_cast<int>(items_.size()); ++i)
      if (IsHotLetter(items_[i], event.key.ch)) {
        Select();
        Move(i);
        Press(i);
        event.Clear();
        return;
      }
  }
}

void CheckBoxes::Press(int item) {
  // Shifting a 32-bit value by 32 or more is undefined, so later items cannot be toggled.
  if (item < 0 || item >= kMaxItems) return;
  value_ ^= 1u << item;
  DrawView();
}

// Storing the index turns the previous button off by itself, and pressing the same one again
// changes nothing. Move followed by Press is therefore harmless here.
void RadioButtons::Press(int item) {
  value_ = static_cast<uint32_t>(item);
  DrawView();
}

}  // namespace calcport::ui
