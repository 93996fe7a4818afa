// Menu boxes.
#include "ui/menu_bar.h"

#include <algorithm>

#include "ui/hot_text.h"
#include "ui/palette.h"

namespace calcport::ui {

// Sizes, draws and hit-tests one dropped-down box of menu items. SizeFor and Draw share one
// layout, so a change to the margins in one needs the same change in the other. Item i is on row i
// + 1, below the frame, and ItemAt reverses that. The highlight is set from outside through
// SetSelected; the box handles no events itself.
Point MenuBox::SizeFor(const std::vector<MenuItem>& items) {
  int text = 0, keys = 0;
  for (const MenuItem& item : items) {
    text = std::max(text, HotLength(item.text) + (item.IsSubmenu() ? 2 : 0));
    keys = std::max(keys, static_cast<int>(item.keyText.size()));
  }
  // Frame, a space, the text, a gap, the key, a space, frame.
  return {text + (keys ? keys + 2 : 0) + 4, static_cast<int>(items.size()) + 2};
}

// Keeps a pointer to the items, not a copy: the vector must outlive the box and stay in place.
MenuBox::MenuBox(Point at, const std::vector<MenuItem>& items)
    : View(Rect::Sized(at.x, at.y, SizeFor(items).x, SizeFor(items).y)), items_(&items) {
  options_ |= kShadowed;
}

void MenuBox::SetSelected(int index) {
  if (index == selected_) return;
  selected_ = index;
  DrawView();
}

int MenuBox::ItemAt(Point global) const {
  const Point at = MakeLocal(global);
  const int index = at.y - 1;
  // The frame's cells give -1, but a separator's row gives its index, so callers have to check for
  // one.
  if (at.x < 1 || at.x >= Size().x - 1 || index < 0 || index >= static_cast<int>(items_->size()))
    return -1;
  return index;
}

void MenuBox::Draw(Surface& s) {
  const palette::MenuColours& c = palette::kMenu;
  const int width = Size().x, height = Size().y;
  s.Fill(' ', c.normal);
  for (int x = 1; x < width - 1; ++x) {
    s.Put(x, 0, 0xC4, c.normal);
    s.Put(x, height - 1, 0xC4, c.normal);
  }
  for (int y = 1; y < height - 1; ++y) {
    s.Put(0, y, 0xB3, c.normal);
    s.Put(width - 1, y, 0xB3, c.normal);
  }
  s.Put(0, 0, 0xDA, c.normal);
  s.Put(width - 1, 0, 0xBF, c.normal);
  s.Put(0, height - 1, 0xC0, c.normal);
  s.Put(width - 1, height - 1, 0xD9, c.normal);
  for (int i = 0; i < static_cast<int>(items_->size()); ++i) {
    const MenuItem& item = (*items_)[i];
    const int y = i + 1;
    if (item.IsSeparator()) {
      // The ends replace the side frame drawn above, so that the line joins it.
      s.Put(0, y, 0xC3, c.normal);
      for (int x = 1; x < width - 1; ++x) s.Put(x, y, 0xC4, c.normal);
      s.Put(width - 1, y, 0xB4, c.normal);
      continue;
    }
    const bool disabled = !item.IsSubmenu() && !CommandEnabled(item.command);
    const bool selected = i == selected_;
    uint8_t normal = selected ? c.selected : c.normal, hot = selected ? c.selectedHot : c.hot;
    // One colour for both, so a disabled item shows no hot letter.
    if (disabled) normal = hot = selected ? c.selectedDisabled : c.disabled;
    s.Fill({1, y, width - 1, y + 1}, ' ', normal);
    s.WriteHot(2, y, item.text, normal, hot);
    if (!item.keyText.empty())
      s.Write(width - 2 - static_cast<int>(item.keyText.size()), y, item.keyText, normal);
    if (item.IsSubmenu()) s.Put(width - 3, y, 0x10, normal);
  }
}

}  // namespace calcport::ui
