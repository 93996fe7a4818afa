// List viewers and list boxes.
#include "ui/list_viewer.h"

#include <algorithm>
#include <cctype>

#include "ui/commands.h"
#include "ui/group.h"
#include "ui/palette.h"

namespace calcport::ui {

using terminal::Key;
using terminal::MouseAction;

// Shows numbered items in columns filled from top to bottom, and turns keys, the mouse and the
// scroll bar into moves of one focused item. The moves go through FocusItem, which clamps the
// item, scrolls, sets the scroll bar and redraws, so callers may pass positions past either end.
// SetRange has to follow a change in the number of items, because drawing and hit tests measure
// against it. ListBox supplies strings and the jump by letter; WatchedListBox compares the focused
// item before and after an event to report a move.
ListViewer::ListViewer(Rect bounds, int columns, ScrollBar* scrollBar)
    : View(bounds), columns_(std::max(1, columns)), scrollBar_(scrollBar) {
  options_ |= kSelectable;
  SetGrowMode(kGrowHiX | kGrowHiY);
}

void ListViewer::SetRange(int range) {
  range_ = std::max(0, range);
  if (scrollBar_) scrollBar_->SetParams(0, 0, std::max(0, range_ - 1), PerPage() - 1, 1);
  top_ = 0;
  // No item has index -1, so FocusItem(0) sees a change and redraws even if item 0 was focused
  // before.
  focused_ = -1;
  FocusItem(0);
}

void ListViewer::FocusItem(int item) {
  // An empty list gets item 0, since clamp may not have an upper bound below its lower one; Draw
  // and ItemAt check range_, so that item is neither shown nor hit.
  item = range_ == 0 ? 0 : std::clamp(item, 0, range_ - 1);
  const bool changed = item != focused_;
  focused_ = item;
  // Upwards the top falls back to a multiple of Rows(): with 10 rows, item 37 gives top 30.
  // Downwards the item becomes the last of the page: with two columns of 10, item 25 gives top 6.
  if (focused_ < top_) top_ = focused_ - focused_ % Rows();
  else if (focused_ >= top_ + PerPage()) top_ = focused_ - PerPage() + 1;
  top_ = std::max(0, top_);
  // The comparison keeps a value that came from the scroll bar from being sent back to it.
  if (scrollBar_ && scrollBar_->Value() != focused_) scrollBar_->SetValue(focused_);
  if (changed) DrawView();
}

void ListViewer::SelectItem(int item) {
  FocusItem(item);
  if (Owner()) {
    Event e = Event::OfBroadcast(kListItemSelected, this);
    Owner()->HandleEvent(e);
    // The owner has the broadcast first; the default command is queued only if it left the event
    // unhandled.
    if (!e.Handled()) PutEvent(Event::OfCommand(kDefault, this));
  }
}

int ListViewer::ItemAt(Point local) const {
  const int width = Size().x / columns_;
  if (local.y < 0 || local.y >= Rows() || local.x < 0 || width <= 0) return -1;
  // Cells left over by the division count to the last column: 41 cells in 2 columns make a width
  // of 20, and x = 40 would otherwise give column 2.
  const int column = std::min(columns_ - 1, local.x / width);
  const int item = top_ + column * Rows() + local.y;
  return item < range_ ? item : -1;
}

void ListViewer::Draw(Surface& s) {
  const palette::ListColours& c = palette::kList;
  s.Fill(' ', c.normal);
  const int width = Size().x / columns_;
  for (int column = 0; column < columns_; ++column) {
    const int x = column * width;
    for (int row = 0; row < Rows(); ++row) {
      const int item = top_ + column * Rows() + row;
      uint8_t attr = c.normal;
      if (item == focused_ && item < range_) attr = GetState(kFocused) ? c.focused : c.focusedPassive;
      const int textWidth = width - (column + 1 < columns_ ? 1 : 0);
      s.Fill({x, row, x + textWidth, row + 1}, ' ', attr);
      if (item < range_) {
        std::string text = GetText(item);
        // A text cut to its column ends in a mark, so that it is not taken for the whole.
        if (static_cast<int>(text.size()) > textWidth - 1 && textWidth >= 3) {
          // The text starts one cell in, so textWidth - 1 cells are free: at a textWidth of 10, a
          // text of 12 is cut to 8 and the mark fills the ninth.
          text.resize(static_cast<size_t>(textWidth - 2));
          text += static_cast<char>(kCutMark);
        } else if (static_cast<int>(text.size()) > textWidth - 1) {
          text.resize(static_cast<size_t>(std::max(0, textWidth - 1)));
        }
        s.Write(x + 1, row, text, attr);
      }
      if (column + 1 < columns_) s.Put(x + width - 1, row, 0xB3, c.divider);
    }
  }
}

void ListViewer::HandleEvent(Event& event) {
  View::HandleEvent(event);
  if (event.type == EventType::Mouse) {
    const int item = ItemAt(MakeLocal(event.Where()));
    switch (event.mouse.action) {
      case MouseAction::Press:
        CaptureMouse();
        [[fallthrough]];
      case MouseAction::Drag:
        if (item >= 0) FocusItem(item);
        break;
      case MouseAction::DoubleClick:
        if (item >= 0) SelectItem(item);
        break;
      case MouseAction::WheelUp: FocusItem(focused_ - 3); break;
      case MouseAction::WheelDown: FocusItem(focused_ + 3); break;
      case MouseAction::Release: break;
    }
    event.Clear();
    return;
  }
  if (event.IsBroadcast(kScrollBarChanged) && event.info == scrollBar_ && scrollBar_) {
    FocusItem(scrollBar_->Value());
    return;
  }
  if (event.type != EventType::Key || !GetState(kSelected)) return;
  const terminal::KeyEvent& k = event.key;
  const bool ctrl = k.modifiers == terminal::kCtrl;
  if (k.modifiers != terminal::kNoModifier && !ctrl) return;
  switch (k.key) {
    case Key::Up: FocusItem(focused_ - 1); break;
    case Key::Down: FocusItem(focused_ + 1); break;
    case Key::Left:
      // With one column the key stays uncleared, so that it can still serve elsewhere.
      if (columns_ == 1) return;
      FocusItem(focused_ - Rows());
      break;
    case Key::Right:
      if (columns_ == 1) return;
      FocusItem(focused_ + Rows());
      break;
    case Key::PgUp: FocusItem(ctrl ? 0 : focused_ - PerPage()); break;
    case Key::PgDn: FocusItem(ctrl ? range_ - 1 : focused_ + PerPage()); break;
    case Key::Home: FocusItem(0); break;
    case Key::End: FocusItem(range_ - 1); break;
    default: return;
  }
  event.Clear();
}

ListBox::ListBox(Rect bounds, int columns, ScrollBar* scrollBar)
    : ListViewer(bounds, columns, scrollBar) {}

void ListBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  SetRange(static_cast<int>(items_.size()));
  DrawView();
}

std::string ListBox::GetText(int item) const {
  return item >= 0 && item < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(item)] : "";
}

void ListBox::HandleEvent(Event& event) {
  ListViewer::HandleEvent(event);
  // An empty list must stop here, as the search below divides by the number of items.
  if (!event.IsPrintable() || !GetState(kSelected) || items_.empty() || event.key.ch == ' ') return;
  // A letter jumps to the next item that starts with it, going round.
  const int n = static_cast<int>(items_.size());
  const int wanted = std::tolower(event.key.ch);
  for (int step = 1; step <= n; ++step) {
    const int item = (Focused() + step) % n;
    const std::string& text = items_[static_cast<size_t>(item)];
    // The cast matters: tolower is undefined for a negative char other than EOF.
    if (!text.empty() && std::tolower(static_cast<unsigned char>(text[0])) == wanted) {
      FocusItem(item);
      break;
    }
  }
  event.Clear();
}

void WatchedListBox::HandleEvent(Event& event) {
  const int before = Focused();
  ListBox::HandleEvent(event);
  if (Focused() != before && GetState(kFocused)) highlighted_(Focused());
}

void WatchedListBox::SetState(uint16_t flag, bool on) {
  // Taken before the base class sets the flag, or a gain could not be told from focus already
  // held.
  const bool gained = (flag & kFocused) && on && !GetState(kFocused);
  ListBox::SetState(flag, on);
  if (gained && tell_ == Tell::kOnMoveAndFocus) highlighted_(Focused());
}

}  // namespace calcport::ui
