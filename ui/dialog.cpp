// Dialogs.
#include "ui/dialog.h"

#include "ui/button.h"
#include "ui/commands.h"

namespace calcport::ui {

using terminal::Key;

// Turns Enter, Esc and the closing commands into button presses and the end of a modal run. Window
// handles an event first; what is left is dealt with here. Esc is posted as a cancel command, so
// it comes back through HandleEvent like one from a button. Clearing the tileable option keeps
// dialogs out of the desktop's tiling and cascading.
Dialog::Dialog(Rect bounds, std::string title) : Window(bounds, std::move(title)) {
  SetFlags(kWindowMove | kWindowClose);
  SetColours(palette::kGreyWindow);
  options_ |= kCentered;
  options_ &= ~kTileable;
}

Button* Dialog::DefaultButton() const {
  if (auto* focused = dynamic_cast<Button*>(Current())) return focused;
  for (View* v : Subviews())
    if (auto* b = dynamic_cast<Button*>(v); b && b->IsDefault()) return b;
  return nullptr;
}

void Dialog::HandleEvent(Event& event) {
  Window::HandleEvent(event);
  if (event.IsKey(Key::Esc)) {
    event.Clear();
    PutEvent(Event::OfCommand(kCancel, this));
  } else if (event.IsKey(Key::Enter) || event.IsCommand(kDefault)) {
    event.Clear();
    if (Button* b = DefaultButton()) b->Press();
  } else if (event.type == EventType::Command && GetState(kModal)) {
    switch (event.command) {
      case kOk:
      case kCancel:
      case kYes:
      case kNo: {
        const int command = event.command;
        event.Clear();
        // A refusal leaves the dialog open with the command used up. Cancel is not checked, so it
        // can get out of a dialog with invalid input.
        if (command != kCancel && !Valid(command)) break;
        if (command != kCancel) {
          // The controls are told to record their history once the input is accepted and before
          // the modal run ends. Cancelled input is not recorded.
          Event record = Event::OfBroadcast(kRecordHistory);
          Group::HandleEvent(record);
        }
        EndModal(command);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace calcport::ui
