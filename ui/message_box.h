// Message boxes: small modal dialogs with a title by kind, a centred and wrapped text, and a row
// of buttons; they return the command of the button chosen.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ui/geometry.h"

namespace calcport::ui {

class Application;
class Dialog;

enum MessageFlag : uint16_t {
  kError = 0,
  kWarning = 1,
  kInformation = 2,
  kConfirmation = 3,
  kYesButton = 1 << 8,
  kNoButton = 1 << 9,
  kOkButton = 1 << 10,
  kCancelButton = 1 << 11,
  kYesNoCancel = kYesButton | kNoButton | kCancelButton,
  kOkCancel = kOkButton | kCancelButton,
};

// The dialog a message box shows, about 40 columns wide; the first button is the default.
std::unique_ptr<Dialog> MakeMessageBox(const std::string& text, uint16_t flags);
// Shows it modally and returns kYes, kNo, kOk or kCancel (Esc and the close mark give kCancel).
// With `avoid` (screen cells the question is about), the box goes above or below them instead of
// covering them.
int MessageBox(Application& app, const std::string& text, uint16_t flags,
               std::optional<Rect> avoid = std::nullopt);
// Where a box of `size` (its shadow included below it) goes on a desktop of `desk` rows and
// columns: centred, unless that covers the rows of `avoid`; then just below them, or else just
// above them, where it fits.
Point PlaceBeside(Point desk, Point size, Rect avoid);

}  // namespace calcport::ui
