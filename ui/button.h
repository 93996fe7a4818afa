// A push button: its command goes out when it is pressed by Space or Enter while focused, by
// its hot letter, by Enter in its dialog when it is the default, or by the mouse.
#pragma once

#include <string>

#include "ui/view.h"

namespace calcport::ui {

class Button : public View {
 public:
  // Two rows: the face, and under it the shadow.
  Button(Rect bounds, std::string title, int command, bool isDefault = false);

  const std::string& Title() const { return title_; }
  int CommandNumber() const { return command_; }
  bool IsDefault() const { return isDefault_; }
  // Sends the command, unless it is disabled.
  void Press();

  void Draw(Surface& surface) override;
  void HandleEvent(Event& event) override;

 private:
  std::string title_;
  int command_;
  bool isDefault_;
  bool held_ = false;  // held down with the mouse
};

}  // namespace calcport::ui
