// Command numbers and the set of enabled commands.
#pragma once

#include <initializer_list>
#include <set>

namespace calcport::ui {

// The standard commands. Applications number their own from 100 up.
enum Command : int {
  kNoCommand = 0,
  kQuit = 1,
  kMenu = 3,
  kClose = 4,
  kZoom = 5,
  kResize = 6,
  kNext = 7,
  kPrevious = 8,
  kOk = 10,
  kCancel = 11,
  kYes = 12,
  kNo = 13,
  kDefault = 14,
  kTile = 25,
  kCascade = 26,
  kCloseAll = 37,
};

// Broadcast messages between views; they never appear in menus.
enum Broadcast : int {
  kReceivedFocus = 50,
  kReleasedFocus = 51,
  kCommandSetChanged = 52,
  kScrollBarChanged = 53,
  kScrollBarClicked = 54,
  kListItemSelected = 56,
  kRecordHistory = 60,
};

// Every command is enabled until it is disabled. Kept as the set of disabled ones, which stays
// small.
class CommandSet {
 public:
  bool Enabled(int command) const { return !disabled_.contains(command); }
  // Each returns whether the set changed.
  bool Enable(int command) { return disabled_.erase(command) > 0; }
  bool Disable(int command) { return disabled_.insert(command).second; }
  bool Enable(std::initializer_list<int> commands);
  bool Disable(std::initializer_list<int> commands);
  bool EnableRange(int first, int last);
  bool DisableRange(int first, int last);
  bool operator==(const CommandSet&) const = default;

 private:
  std::set<int> disabled_;
};

}  // namespace calcport::ui
