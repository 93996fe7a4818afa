// The menu bar on the first row and the menu boxes that drop down from it.
#pragma once

#include <vector>

#include "ui/menu.h"
#include "ui/view.h"

namespace calcport::ui {

// A dropped-down list of menu items, drawn in a single frame with a shadow.
class MenuBox : public View {
 public:
  MenuBox(Point at, const std::vector<MenuItem>& items);
  static Point SizeFor(const std::vector<MenuItem>& items);

  const std::vector<MenuItem>& Items() const { return *items_; }
  int Selected() const { return selected_; }
  void SetSelected(int index);
  // The item on a row of the screen, or -1.
  int ItemAt(Point global) const;
  void Draw(Surface& surface) override;

 private:
  const std::vector<MenuItem>* items_;
  int selected_ = -1;
};

class MenuBar : public View {
 public:
  MenuBar(Rect bounds, std::vector<MenuItem> menus);

  const std::vector<MenuItem>& Menus() const { return menus_; }
  // The highlighted item while a menu is open, -1 otherwise.
  int Selected() const { return selected_; }
  void SetSelected(int index);
  // Where item `index` starts on the bar, and the item under a screen cell (or -1).
  int ItemX(int index) const;
  int ItemAt(Point global) const;
  // The bar item with this hot letter, or -1.
  int FindHot(uint8_t ch) const;
  // Runs the menu from the keyboard or the mouse until an item is chosen or the menu is left;
  // returns the chosen command or 0.
  int Execute(int selected, bool dropDown, const Event* mouse = nullptr);

  void Draw(Surface& surface) override;
  void HandleEvent(Event& event) override;

 private:
  std::vector<MenuItem> menus_;
  int selected_ = -1;
};

// The first item, at any depth, whose shortcut is the key; none when nothing has it.
const MenuItem* FindShortcut(const std::vector<MenuItem>& items, const terminal::KeyEvent& key);

}  // namespace calcport::ui
