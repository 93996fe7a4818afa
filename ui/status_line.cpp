// The status line.
#include "ui/status_line.h"

#include "ui/group.h"
#include "ui/hot_text.h"
#include "ui/palette.h"

namespace calcport::ui {

using terminal::MouseAction;

// Lays the items out from left to right and turns keys and clicks into commands, which are posted
// as events instead of being carried out here. Draw and ItemAt walk the items separately and must
// give them the same widths, or a click would pick the wrong item. A key acts at once, while the
// mouse acts on release, on the item then under it; until then pressed_ holds the highlighted one.
StatusLine::StatusLine(Rect bounds, std::vector<StatusItem> items)
    : View(bounds), items_(std::move(items)) {
  SetGrowMode(kGrowLoY | kGrowHiX | kGrowHiY);
}

int StatusLine::ItemAt(Point global) const {
  const Point at = MakeLocal(global);
  if (at.y != 0) return -1;
  int x = 0;
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    // Skipped as in Draw, because an item without text takes no columns.
    if (items_[i].text.empty()) continue;
    const int width = HotLength(items_[i].text) + 2;
    if (at.x >= x && at.x < x + width) return i;
    x += width;
  }
  return -1;
}

void StatusLine::SetNotice(std::string text) {
  notice_ = std::move(text);
  DrawView();
}

int StatusLine::CommandOf(const terminal::KeyEvent& key) const {
  // A disabled item does not end the search, so several items can share a key and the first
  // enabled one wins.
  for (const StatusItem& item : items_)
    if (item.key == key && CommandEnabled(item.command)) return item.command;
  return 0;
}

void StatusLine::Draw(Surface& s) {
  const palette::MenuColours& c = palette::kMenu;
  s.Fill(' ', c.normal);
  if (!notice_.empty()) {
    s.Write(1, 0, notice_, c.normal);
    return;
  }
  int x = 0;
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    const StatusItem& item = items_[i];
    if (item.text.empty()) continue;
    const bool selected = i == pressed_;
    uint8_t normal = selected ? c.selected : c.normal, hot = selected ? c.selectedHot : c.hot;
    if (!CommandEnabled(item.command)) normal = hot = c.disabled;
    s.Put(x, 0, ' ', normal);
    // For "~F2~ Save" this returns 7, the tildes not counted; with a blank on either side the item
    // takes 9 columns.
    const int length = s.WriteHot(x + 1, 0, item.text, normal, hot);
    s.Put(x + 1 + length, 0, ' ', normal);
    x += length + 2;
  }
}

void StatusLine::HandleEvent(Event& event) {
  View::HandleEvent(event);
  if (event.type == EventType::Key) {
    // The status line sees every key first: a key takes the notice away, and goes on.
    if (!notice_.empty()) SetNotice({});
    // The command takes the place of the key; a key without an enabled command is left uncleared
    // for the views after this one.
    if (const int command = CommandOf(event.key)) {
      event.Clear();
      PutEvent(Event::OfCommand(command));
    }
    return;
  }
  if (event.type != EventType::Mouse) return;
  const int index = ItemAt(event.Where());
  switch (event.mouse.action) {
    case MouseAction::Press:
      // With the mouse captured, a drag off the line still arrives here, gives index -1 and
      // removes the highlight.
      CaptureMouse();
      [[fallthrough]];
    case MouseAction::Drag:
      if (index != pressed_) {
        pressed_ = index;
        DrawView();
      }
      break;
    case MouseAction::Release:
      pressed_ = -1;
      DrawView();
      // Releasing away from the items, or on a disabled one, posts nothing, so sliding off cancels
      // a press.
      if (index >= 0 && CommandEnabled(items_[index].command))
        PutEvent(Event::OfCommand(items_[index].command));
      break;
    default:
      return;
  }
  event.Clear();
}

}  // namespace calcport::ui
