// A pocket calculator in a small window: a display over a grid of buttons, driven by the keys and
// the mouse.
#pragma once

#include <string>

#include "ui/dialog.h"

namespace calcport::editor {

// The arithmetic of a pocket calculator: a number being typed, a pending operation, "=" to
// finish it. A division by zero shows "Error", and only C (clear) leaves that.
class PocketCalculatorEngine {
 public:
  // One key: '0'-'9', '.', '+', '-', '*', '/', '%', '=', '_' (change sign), 'C' (clear),
  // '\b' (take back the last digit). Others are ignored; returns whether it was taken.
  bool Press(char key);
  const std::string& Display() const { return display_; }
  bool Failed() const { return error_; }

 private:
  double Value() const;
  void Show(double value);
  void Finish();

  std::string display_ = "0";
  double operand_ = 0;
  char pending_ = 0;
  bool fresh_ = true;  // the next digit starts a new number
  bool error_ = false;
};

class PocketCalculator : public ui::Dialog {
 public:
  PocketCalculator();
  const PocketCalculatorEngine& Engine() const { return engine_; }
  void HandleEvent(ui::Event& event) override;

 private:
  PocketCalculatorEngine engine_;
};

}  // namespace calcport::editor
