// Lists of items in one or more columns, moved through with the keys, the mouse and a scroll
// bar; ListBox holds its items as strings and jumps to an item by its first letter.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/scroll_bar.h"
#include "ui/view.h"

namespace calcport::ui {

// The CP437 character (a small right arrow) that ends a text cut to fit its place.
inline constexpr uint8_t kCutMark = 0x1A;

class ListViewer : public View {
 public:
  // The scroll bar (may be null) belongs to the same owner and follows the focused item.
  ListViewer(Rect bounds, int columns, ScrollBar* scrollBar);

  int Range() const { return range_; }
  void SetRange(int range);
  int Focused() const { return focused_; }
  int TopItem() const { return top_; }
  // Focuses the item and scrolls as little as needed to show it.
  void FocusItem(int item);
  // Tells the owner that the item was chosen (Enter is left to the dialog; a double click
  // gives the default command).
  virtual void SelectItem(int item);
  virtual std::string GetText(int item) const = 0;

  void Draw(Surface& surface) override;
  void HandleEvent(Event& event) override;

 protected:
  int Rows() const { return std::max(1, Size().y); }
  int PerPage() const { return Rows() * columns_; }
  // The item at a cell of the view, or -1.
  int ItemAt(Point local) const;

 private:
  int columns_;
  ScrollBar* scrollBar_;
  int range_ = 0, focused_ = 0, top_ = 0;
};

class ListBox : public ListViewer {
 public:
  ListBox(Rect bounds, int columns, ScrollBar* scrollBar);

  const std::vector<std::string>& Items() const { return items_; }
  void SetItems(std::vector<std::string> items);
  std::string GetText(int item) const override;
  void HandleEvent(Event& event) override;

 private:
  std::vector<std::string> items_;
};

// A list box that tells whoever made it which entry is highlighted: each time the highlight
// moves while it has the focus and, where asked, as it gains the focus.
class WatchedListBox : public ListBox {
 public:
  enum class Tell { kOnMove, kOnMoveAndFocus };
  WatchedListBox(Rect bounds, int columns, ScrollBar* scrollBar, Tell tell,
                 std::function<void(int)> highlighted)
      : ListBox(bounds, columns, scrollBar), tell_(tell), highlighted_(std::move(highlighted)) {}

  void HandleEvent(Event& event) override;
  void SetState(uint16_t flag, bool on) override;

 private:
  Tell tell_;
  std::function<void(int)> highlighted_;
};

}  // namespace calcport::ui
