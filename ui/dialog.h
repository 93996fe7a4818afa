// A dialog: a grey window, usually run modally, whose controls are gone round with Tab. Enter
// presses the default button, Esc cancels.
#pragma once

#include <string>

#include "ui/window.h"

namespace calcport::ui {

class Button;

class Dialog : public Window {
 public:
  Dialog(Rect bounds, std::string title);

  // The focused button, or else the default one.
  Button* DefaultButton() const;
  void HandleEvent(Event& event) override;
};

}  // namespace calcport::ui
