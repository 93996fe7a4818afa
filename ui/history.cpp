// Input line histories.
#include "ui/history.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/desktop.h"
#include "ui/commands.h"
#include "ui/input_line.h"
#include "ui/list_viewer.h"
#include "ui/palette.h"
#include "ui/window.h"

namespace calcport::ui {

using terminal::Key;

// Keeps earlier input texts by id and offers them in a modal list. A click on the button, or Down
// in the focused input line, leads to DropDown, which records the current text, runs a
// HistoryWindow through ExecView and copies a choice back into the line. A kRecordHistory
// broadcast stores the line's text without opening anything. Buttons with the same id and store
// share one list.
HistoryStore& HistoryStore::Shared() {
  static HistoryStore store;
  return store;
}

void HistoryStore::Add(int id, const std::string& entry) {
  if (entry.empty()) return;
  std::vector<std::string>& list = entries_[id];
  // Removing first keeps entries unique: adding a to a, b, c gives b, c, a.
  list.erase(std::remove(list.begin(), list.end(), entry), list.end());
  list.push_back(entry);
  // One removal is enough, as each call adds at most one entry.
  if (list.size() > kMaxEntries) list.erase(list.begin());
}

const std::vector<std::string>& HistoryStore::Entries(int id) const {
  // Static, because the function returns a reference that must outlive the call.
  static const std::vector<std::string> kNone;
  auto it = entries_.find(id);
  return it == entries_.end() ? kNone : it->second;
}

History::History(Rect bounds, InputLine* link, int historyId, HistoryStore& store)
    : View(bounds), link_(link), id_(historyId), store_(&store) {
  // The input line leaves Down unhandled, so this view can take it in the later pass.
  options_ |= kPostProcess;
}

void History::Draw(Surface& s) {
  s.Put(0, 0, 0xDE, palette::kHistory.sides);
  s.Put(1, 0, 0x19, palette::kHistory.arrow);
  s.Put(2, 0, 0xDD, palette::kHistory.sides);
}

namespace {

// The drop-down: a frameless list in a small window under the input line.
class HistoryWindow : public Window {
 public:
  HistoryWindow(Rect bounds, const std::vector<std::string>& entries)
      : Window(bounds, "") {
    SetFlags(kWindowClose);
    SetColours(palette::kCyanWindow);
    options_ &= ~(kTileable | kTopSelect);
    // The list needs the bar's address, so the bar is made first; moving its unique_ptr into the
    // group does not change that address.
    auto bar = std::make_unique<ScrollBar>(Rect{bounds.Width() - 1, 1, bounds.Width(), bounds.Height() - 1});
    list_ = Add(std::make_unique<ListBox>(Rect{1, 1, bounds.Width() - 1, bounds.Height() - 1}, 1,
                                          bar.get()));
    Add(std::move(bar));
    // Newest first.
    list_->SetItems(std::vector<std::string>(entries.rbegin(), entries.rend()));
    list_->Select();
  }
  void SizeLimits(Point& min, Point& max) const override {
    View::SizeLimits(min, max);
    // A single entry gives a window three rows high, which this minimum must allow.
    min = {4, 3};
  }
  void HandleEvent(Event& event) override {
    Window::HandleEvent(event);
    if (event.IsKey(Key::Esc)) {
      event.Clear();
      EndModal(kCancel);
    } else if (event.IsKey(Key::Enter) || event.IsCommand(kDefault) ||
               event.IsBroadcast(kListItemSelected)) {
      event.Clear();
      EndModal(kOk);
    } else if (event.IsMouse(terminal::MouseAction::Press) && !ContainsGlobal(event.Where())) {
      event.Clear();
      EndModal(kCancel);
    }
  }
  std::string Chosen() const {
    return list_->Range() > 0 ? list_->Items()[static_cast<size_t>(list_->Focused())] : "";
  }

 private:
  ListBox* list_;
};

}  // namespace

bool History::DropDown() {
  Application* app = App();
  if (!app || !link_) return false;
  const std::vector<std::string>& entries = store_->Entries(id_);
  if (entries.empty()) return false;
  // The typed text becomes the newest entry, so it heads the list and is not lost to a choice. The
  // reference above sees the change, and the height below counts it.
  store_->Add(id_, link_->Data());
  link_->Select();
  // Under the input line, as wide as it and the button, on the desktop.
  const Desktop& desktop = app->GetDesktop();
  const Point at = desktop.MakeLocal(link_->MakeGlobal({-1, 1}));
  const int width = link_->Size().x + 5;
  // Two rows are border, so at most seven entries show at once: 3 entries give height 5, and 12
  // give 9.
  const int height = std::min(static_cast<int>(entries.size()) + 2, 9);
  Rect r = Rect::Sized(at.x, at.y, width, height);
  const Point room = desktop.Size();
  // Moved up by the overhang: a bottom edge of 27 on a desktop of 25 rows moves by -2.
  if (r.y2 > room.y) r = r.Moved(0, room.y - r.y2);
  if (r.x2 > room.x) r = r.Moved(room.x - r.x2, 0);
  HistoryWindow window(r, store_->Entries(id_));
  const int result = app->ExecView(window);
  if (result != kOk) return false;
  link_->SetData(window.Chosen());
  link_->SelectAll();
  return true;
}

void History::HandleEvent(Event& event) {
  View::HandleEvent(event);
  if (!link_) return;
  const bool click = event.IsMouse(terminal::MouseAction::Press);
  // The focus test matters because this pass also brings keys left over by other views.
  const bool down = event.IsKey(Key::Down) && link_->GetState(kFocused);
  if (click || down) {
    event.Clear();
    DropDown();
  } else if (event.IsBroadcast(kRecordHistory)) {
    store_->Add(id_, link_->Data());
  }
}

}  // namespace calcport::ui
