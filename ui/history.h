// Earlier entries of input lines, kept by history id for the run of the program, and the
// button beside an input line that drops them down in a list. An entry is recorded when its
// dialog ends with anything but cancel, and when the list is dropped down.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ui/view.h"

namespace calcport::ui {

class InputLine;

class HistoryStore {
 public:
  static constexpr size_t kMaxEntries = 20;
  // The store every history button uses unless it is given another.
  static HistoryStore& Shared();

  // Adds the entry as the newest; an equal older one moves up, empty ones are not kept.
  void Add(int id, const std::string& entry);
  // Oldest first.
  const std::vector<std::string>& Entries(int id) const;
  void Clear() { entries_.clear(); }

 private:
  std::map<int, std::vector<std::string>> entries_;
};

class History : public View {
 public:
  // Three columns wide, just right of the input line it serves.
  History(Rect bounds, InputLine* link, int historyId, HistoryStore& store = HistoryStore::Shared());

  // Shows the list; a choice replaces the input line's text. Returns whether one was made.
  bool DropDown();
  void Draw(Surface& surface) override;
  void HandleEvent(Event& event) override;

 private:
  InputLine* link_;
  int id_;
  HistoryStore* store_;
};

}  // namespace calcport::ui
