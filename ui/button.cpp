// Push buttons.
#include "ui/button.h"

#include "ui/group.h"
#include "ui/hot_text.h"
#include "ui/palette.h"

namespace calcport::ui {

using terminal::Key;
using terminal::MouseAction;

// Draws a push button and turns keys and mouse clicks into its command. HandleEvent decides when
// the button is pressed, and Press queues the command as an event, so that it is handled after the
// current one. The mouse sets held_, which Draw shows by shifting the face.
Button::Button(Rect bounds, std::string title, int command, bool isDefault)
    : View(bounds), title_(std::move(title)), command_(command), isDefault_(isDefault) {
  options_ |= kSelectable | kPostProcess;
}

void Button::Press() {
  if (!CommandEnabled(command_)) return;
  PutEvent(Event::OfCommand(command_, this));
}

void Button::Draw(Surface& s) {
  const palette::ButtonColours& c = palette::kButton;
  const bool enabled = CommandEnabled(command_);
  uint8_t face = c.normal;
  // Disabled wins over focused, and focused over default.
  if (!enabled) face = c.disabled;
  else if (GetState(kFocused)) face = c.focused;
  else if (isDefault_) face = c.isDefault;
  const uint8_t hot = enabled ? c.hot : face;
  const int width = Size().x;
  // Held down, the face moves one column right onto its shadow.
  const int shift = held_ ? 1 : 0;
  s.Fill({0, 0, width, 2}, ' ', c.shadow);
  // At width 10 the face covers columns 0 to 8, or 1 to 9 when held; a title of 4 starts at column
  // 2, or 3.
  s.Fill({shift, 0, width - 1 + shift, 1}, ' ', face);
  const int length = HotLength(title_);
  const int x = shift + std::max(0, (width - 1 - length) / 2);
  s.WriteHot(x, 0, title_, face, hot);
  if (!held_) {
    s.Put(width - 1, 0, 0xDC, c.shadow);
    for (int i = 1; i < width; ++i) s.Put(i, 1, 0xDF, c.shadow);
  }
}

void Button::HandleEvent(Event& event) {
  if (event.type == EventType::Mouse && !CommandEnabled(command_)) {
    event.Clear();
    return;
  }
  View::HandleEvent(event);
  switch (event.type) {
    case EventType::Key: {
      const Group* owner = Owner();
      // In the post-process phase the button doesn't count as focused, so Space and Enter work
      // only in its own turn; a plain hot letter works only in this phase, while Alt with the
      // letter works in both.
      const bool post = owner && owner->CurrentPhase() == Group::Phase::PostProcess;
      const bool focused = GetState(kFocused) && !post;
      const bool hot = (event.IsAltChar() && IsHotLetter(title_, event.key.ch)) ||
                       (post && event.IsPrintable() && IsHotLetter(title_, event.key.ch));
      if (hot || (focused && (event.IsKey(Key::Enter) || (event.IsPrintable() && event.key.ch == ' ')))) {
        event.Clear();
        Press();
      }
      break;
    }
    case EventType::Mouse: {
      // Only the face row counts as inside, not the shadow below it.
      const bool inside = ContainsGlobal(event.Where()) && MakeLocal(event.Where()).y == 0;
      if (event.mouse.action == MouseAction::Press) {
        held_ = true;
        // The capture brings drags and the release here even from outside; letting go there sends
        // nothing.
        CaptureMouse();
      } else if (event.mouse.action == MouseAction::Drag) {
        held_ = inside;
      } else if (event.mouse.action == MouseAction::Release) {
        held_ = false;
        if (inside) Press();
      } else {
        break;
      }
      DrawView();
      event.Clear();
      break;
    }
    default:
      break;
  }
}

}  // namespace calcport::ui
