// The menu bar, and the loop that runs an open menu from the keyboard and the mouse.
#include "ui/menu_bar.h"

#include <algorithm>
#include <memory>

#include "ui/application.h"
#include "ui/hot_text.h"
#include "ui/palette.h"
#include "ui/status_line.h"

namespace calcport::ui {

using terminal::Key;
using terminal::MouseAction;

// Runs the menus: finds which item a key, a hot letter or a mouse cell means, and hands back the
// chosen command. MenuBar::HandleEvent starts Execute, which blocks in MenuSession's own event
// loop until an item is chosen or the menu is left, then queues the command. The session keeps the
// open boxes in boxes_, innermost last; with none open, the bar itself is the current level. The
// boxes point into the bar's item vectors, so those must not change while a session runs. Its
// destructor closes the boxes and clears the highlight before Execute returns, so the command is
// queued with the menu gone.
const MenuItem* FindShortcut(const std::vector<MenuItem>& items, const terminal::KeyEvent& key) {
  for (const MenuItem& item : items) {
    if (item.IsSubmenu()) {
      if (const MenuItem* found = FindShortcut(item.submenu, key)) return found;
    } else if (item.key && *item.key == key) {
      return &item;
    }
  }
  return nullptr;
}

MenuBar::MenuBar(Rect bounds, std::vector<MenuItem> menus)
    : View(bounds), menus_(std::move(menus)) {
  options_ |= kPreProcess;
  SetGrowMode(kGrowHiX);
}

void MenuBar::SetSelected(int index) {
  if (index == selected_) return;
  selected_ = index;
  DrawView();
}

int MenuBar::FindHot(uint8_t ch) const {
  for (int i = 0; i < static_cast<int>(menus_.size()); ++i)
    if (IsHotLetter(menus_[i].text, ch)) return i;
  return -1;
}

int MenuBar::ItemX(int index) const {
  int x = 0;
  // Each item takes its text and a space on either side: after items of lengths 4 and 5, the third
  // starts at 6 + 7 = 13. Draw and ItemAt rely on the same sum.
  for (int i = 0; i < index; ++i) x += HotLength(menus_[i].text) + 2;
  return x;
}

int MenuBar::ItemAt(Point global) const {
  const Point at = MakeLocal(global);
  if (at.y != 0) return -1;
  for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
    const int x = ItemX(i);
    if (at.x >= x && at.x < x + HotLength(menus_[i].text) + 2) return i;
  }
  return -1;
}

void MenuBar::Draw(Surface& s) {
  const palette::MenuColours& c = palette::kMenu;
  s.Fill(' ', c.normal);
  for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
    const MenuItem& item = menus_[i];
    // A submenu has no command of its own to be disabled, so it is drawn as available.
    const bool disabled = !item.IsSubmenu() && !CommandEnabled(item.command);
    const bool selected = i == selected_;
    uint8_t normal = selected ? c.selected : c.normal, hot = selected ? c.selectedHot : c.hot;
    if (disabled) normal = hot = selected ? c.selectedDisabled : c.disabled;
    const int x = ItemX(i);
    s.Put(x, 0, ' ', normal);
    const int length = s.WriteHot(x + 1, 0, item.text, normal, hot);
    s.Put(x + 1 + length, 0, ' ', normal);
  }
}

namespace {

// One open menu: the levels are the bar and the boxes dropped from it, the innermost last.
class MenuSession {
 public:
  MenuSession(Application& app, MenuBar& bar) : app_(app), bar_(bar) {}
  ~MenuSession() {
    while (!boxes_.empty()) CloseBox();
    bar_.SetSelected(-1);
  }

  int Run(int selected, bool dropDown, const Event* mouse) {
    bar_.SetSelected(selected);
    if (mouse) {
      pressed_ = true;
      // The press that started the session is replayed here, and opens the box of the item under
      // it.
      OnMouse(*mouse);
    } else if (dropDown) {
      OpenBarItem(false);
    }
    // A menu dropped straight down (Alt+letter, a click) is left with one Esc; one entered on
    // the bar (F10) goes back to the bar first.
    leaveOnEsc_ = !boxes_.empty();
    // Commands that arrive while the menu is open wait until it is closed.
    std::vector<Event> later;
    // Events other than keys, mouse and commands are dropped while the loop runs. The replayed
    // press may already have set done_, in which case no event is fetched.
    while (!done_) {
      Event e = app_.GetEvent();
      if (e.type == EventType::Key) OnKey(e);
      else if (e.type == EventType::Mouse) OnMouse(e);
      else if (e.type == EventType::Command) later.push_back(e);
    }
    // Put back only now, because inside the loop GetEvent could hand the same command out again at
    // once.
    for (const Event& e : later) app_.PutEvent(e);
    return result_;
  }

 private:
  bool Enabled(const MenuItem& item) const {
    return item.IsSubmenu() || app_.Commands().Enabled(item.command);
  }
  const std::vector<MenuItem>& TopItems() const {
    return boxes_.empty() ? bar_.Menus() : boxes_.back()->Items();
  }
  int TopSelected() const { return boxes_.empty() ? bar_.Selected() : boxes_.back()->Selected(); }
  void SetTopSelected(int index) {
    if (boxes_.empty()) bar_.SetSelected(index);
    else boxes_.back()->SetSelected(index);
  }

  // Drops the box of the highlighted item of the innermost level, or chooses its command.
  void OpenBarItem(bool choose) {
    const std::vector<MenuItem>& items = TopItems();
    const int index = TopSelected();
    // The index is -1 when a level has nothing but separators.
    if (index < 0 || index >= static_cast<int>(items.size())) return;
    const MenuItem& item = items[index];
    if (!item.IsSubmenu()) {
      // Without `choose`, a plain command is merely highlighted: moving along the bar or pressing
      // Down on it must not run it.
      if (choose && !item.IsSeparator() && Enabled(item)) Finish(item.command);
      return;
    }
    Point at;
    if (boxes_.empty()) {
      at = bar_.MakeGlobal({bar_.ItemX(index), 1});
    } else {
      const Rect parent = boxes_.back()->Bounds();
      // The new box starts on the row of its item, counting the parent's top frame, and overlaps
      // the parent's last two columns: item 2 of a box at y1 = 1 gives row 4.
      at = {parent.x2 - 2, parent.y1 + 1 + index};
    }
    const Point size = MenuBox::SizeFor(item.submenu);
    const Point screen = app_.Size();
    // Pushed back to fit the screen: a box 20 wide at x = 70 on 80 columns moves to 60. The outer
    // max wins for a box larger than the screen, which then starts at 0.
    at.x = std::max(0, std::min(at.x, screen.x - size.x));
    at.y = std::max(0, std::min(at.y, screen.y - size.y));
    // The application takes ownership; the pointer kept in boxes_ is good until CloseBox removes
    // the box.
    MenuBox* box = app_.Add(std::make_unique<MenuBox>(at, item.submenu));
    boxes_.push_back(box);
    box->SetSelected(Step(item.submenu, -1, 1));
  }

  void CloseBox() {
    MenuBox* box = boxes_.back();
    // Taken off the list before the removal, so that boxes_ does not hold a box the application
    // has let go.
    boxes_.pop_back();
    app_.Remove(box);
  }
  void CloseBoxes() {
    while (!boxes_.empty()) CloseBox();
  }

  // The next item from `from` in direction `delta`, going round, over separators.
  static int Step(const std::vector<MenuItem>& items, int from, int delta) {
    const int n = static_cast<int>(items.size());
    int index = from;
    for (int i = 0; i < n; ++i) {
      // The second remainder is for negative values, as -1 % 4 is -1 in C++: from 0 back by one
      // among 4 items gives 3. Starting at -1 forwards or at n backwards yields the first or the
      // last item.
      index = ((index + delta) % n + n) % n;
      if (!items[index].IsSeparator()) return index;
    }
    return -1;
  }

  void MoveBar(int delta) {
    // Noted before the boxes close, so that an open menu stays open on the next item and a bar
    // without a box stays without.
    const bool wasOpen = !boxes_.empty();
    CloseBoxes();
    bar_.SetSelected(Step(bar_.Menus(), bar_.Selected(), delta));
    if (wasOpen) OpenBarItem(false);
  }

  void Finish(int command) {
    result_ = command;
    done_ = true;
  }

  void OnKey(Event& e) {
    const terminal::KeyEvent& k = e.key;
    if (e.IsKey(Key::Esc)) {
      if (boxes_.empty() || (leaveOnEsc_ && boxes_.size() == 1)) done_ = true;
      else CloseBox();
    } else if (e.IsKey(Key::F10)) {
      done_ = true;
    } else if (e.IsKey(Key::Left) || e.IsKey(Key::Right)) {
      const int delta = e.IsKey(Key::Left) ? -1 : 1;
      // Left goes back one level from a nested box; from the first box it moves along the bar, as
      // Right does when the highlighted item has no submenu.
      if (boxes_.size() >= 2 && delta < 0) {
        CloseBox();
      } else if (!boxes_.empty() && delta > 0 &&
                 TopItems()[std::max(0, TopSelected())].IsSubmenu()) {
        OpenBarItem(false);
      } else {
        MoveBar(delta);
      }
    } else if (e.IsKey(Key::Up) || e.IsKey(Key::Down)) {
      if (boxes_.empty()) OpenBarItem(false);
      else SetTopSelected(Step(TopItems(), TopSelected(), e.IsKey(Key::Up) ? -1 : 1));
    } else if (e.IsKey(Key::Home) || e.IsKey(Key::End)) {
      const int n = static_cast<int>(TopItems().size());
      SetTopSelected(e.IsKey(Key::Home) ? Step(TopItems(), -1, 1) : Step(TopItems(), n, -1));
    } else if (e.IsKey(Key::Enter)) {
      OpenBarItem(true);
    } else if (e.IsAltChar() && bar_.FindHot(k.ch) >= 0) {
      // Alt+letter of the bar always means the bar.
      CloseBoxes();
      bar_.SetSelected(bar_.FindHot(k.ch));
      OpenBarItem(true);
    } else if (e.IsPrintable()) {
      const std::vector<MenuItem>& items = TopItems();
      for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (IsHotLetter(items[i].text, k.ch)) {
          // A match is highlighted first, since OpenBarItem works on the highlighted item. A
          // disabled command thus gets the highlight but the menu stays open.
          SetTopSelected(i);
          OpenBarItem(true);
          return;
        }
    } else if (const MenuItem* item = FindShortcut(bar_.Menus(), k)) {
      // The shortcuts and the status line's keys work with the menu open, as with it closed.
      if (Enabled(*item)) Finish(item->command);
    } else if (const StatusLine* status = app_.GetStatusLine()) {
      if (const int command = status->CommandOf(k)) Finish(command);
    }
  }

  void OnMouse(const Event& e) {
    const MouseAction action = e.mouse.action;
    if (action == MouseAction::WheelUp || action == MouseAction::WheelDown) return;
    if (action == MouseAction::Press || action == MouseAction::DoubleClick) pressed_ = true;
    // The innermost level under the pointer.
    for (int level = static_cast<int>(boxes_.size()); level >= 1; --level) {
      // Searched from the innermost box outwards, because a nested box lies over part of its
      // parent.
      MenuBox* box = boxes_[level - 1];
      if (!box->ContainsGlobal(e.Where())) continue;
      while (static_cast<int>(boxes_.size()) > level) CloseBox();
      const int index = box->ItemAt(e.Where());
      // On the frame or a separator nothing is chosen and the highlight stays where it was.
      if (index < 0 || box->Items()[index].IsSeparator()) return;
      box->SetSelected(index);
      const MenuItem& item = box->Items()[index];
      if (item.IsSubmenu()) OpenBarItem(false);
      else if (action == MouseAction::Release && Enabled(item)) Finish(item.command);
      return;
    }
    if (bar_.ContainsGlobal(e.Where())) {
      const int index = bar_.ItemAt(e.Where());
      if (index < 0) return;
      // Skipped while the pointer rests on the item already open, so the release that ends a click
      // leaves its box standing.
      if (index != bar_.Selected() || boxes_.empty()) {
        CloseBoxes();
        bar_.SetSelected(index);
        if (bar_.Menus()[index].IsSubmenu()) OpenBarItem(false);
      }
      if (action == MouseAction::Release && !bar_.Menus()[index].IsSubmenu() &&
          Enabled(bar_.Menus()[index]))
        Finish(bar_.Menus()[index].command);
      return;
    }
    // Outside every level: a click there leaves the menu, and so does letting go out there.
    if (action == MouseAction::Press || (action == MouseAction::Release && pressed_)) done_ = true;
  }

  Application& app_;
  MenuBar& bar_;
  std::vector<MenuBox*> boxes_;
  int result_ = 0;
  bool done_ = false;
  // Set by a press and never reset: a release outside the menu ends the session only if a button
  // went down during it.
  bool pressed_ = false;
  bool leaveOnEsc_ = false;
};

}  // namespace

// Returns 0 when the bar is not in an application, the same as when the menu is left without a
// choice.
int MenuBar::Execute(int selected, bool dropDown, const Event* mouse) {
  Application* app = App();
  if (!app) return 0;
  MenuSession session(*app, *this);
  return session.Run(selected, dropDown, mouse);
}

void MenuBar::HandleEvent(Event& event) {
  View::HandleEvent(event);
  // Neither -1 (no menu was run) nor 0 (the menu was left) passes the test at the end, so neither
  // queues a command.
  int command = -1;
  if (event.IsKey(Key::F10) || event.IsCommand(kMenu)) {
    event.Clear();
    command = Execute(0, false);
  } else if (event.IsAltChar() && FindHot(event.key.ch) >= 0) {
    const int index = FindHot(event.key.ch);
    event.Clear();
    command = Execute(index, true);
  } else if (event.type == EventType::Key) {
    if (const MenuItem* item = FindShortcut(menus_, event.key)) {
      // The key of a disabled command is not cleared and goes on to whoever else may want it.
      if (CommandEnabled(item->command)) {
        event.Clear();
        command = item->command;
      }
    }
  } else if (event.IsMouse(MouseAction::Press) && ItemAt(event.Where()) >= 0) {
    // Copied first, since the session needs the position and action after the event is cleared.
    const Event press = event;
    event.Clear();
    command = Execute(ItemAt(press.Where()), true, &press);
  }
  if (command > 0) PutEvent(Event::OfCommand(command));
}

}  // namespace calcport::ui
