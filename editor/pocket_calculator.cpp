// The calculator and its window.
#include "editor/pocket_calculator.h"

#include <cmath>
#include <cstdio>

#include "ui/button.h"
#include "ui/commands.h"

namespace calcport::editor {

// Built of the toolkit's views, events and commands throughout.
using namespace ui;

using terminal::Key;

namespace {

// Runs a four-function calculator whose whole number state is the text on its display. A key or a
// button click ends in PocketCalculatorEngine::Press, which edits that text or runs the pending
// operation, and the dialog then redraws. The engine reads its operands back from the display
// text, so what is shown is what is computed with. Operations run strictly left to right: 2 + 3 *
// 4 = gives 20.
constexpr size_t kMaxDigits = 15;
constexpr int kFirstKeyCommand = 200;
// The buttons, row by row, and the key each one stands for.
struct CalcButton {
  const char* title;
  char key;
};
// The order matters: an entry's index sets both its place in the grid and its command number,
// which HandleEvent turns back into the key.
constexpr CalcButton kButtons[] = {
    {"C", 'C'}, {"\x1B", '\b'}, {"%", '%'}, {"\xF1", '_'},
    {"7", '7'}, {"8", '8'},     {"9", '9'}, {"/", '/'},
    {"4", '4'}, {"5", '5'},     {"6", '6'}, {"*", '*'},
    {"1", '1'}, {"2", '2'},     {"3", '3'}, {"-", '-'},
    {"0", '0'}, {".", '.'},     {"=", '='}, {"+", '+'},
};
constexpr int kColumns = 4;
constexpr int kDisplayWidth = 20;

// The display of the calculator: the number right-aligned.
class CalculatorDisplay : public View {
 public:
  CalculatorDisplay(Rect bounds, const PocketCalculatorEngine& engine)
      : View(bounds), engine_(engine) {}
  void Draw(Surface& s) override {
    s.Fill(' ', 0x1F);
    const std::string& text = engine_.Display();
    // One cell stays blank at the right, so 19 characters fit; "12.5" starts at column 15.
    s.Write(std::max(0, Size().x - 1 - static_cast<int>(text.size())), 0, text, 0x1F);
  }

 private:
  const PocketCalculatorEngine& engine_;
};

}  // namespace

// Digits the display has rounded away are gone: 1 / 3 * 3 = reads back 0.333333333333333 and gives
// 0.999999999999999.
double PocketCalculatorEngine::Value() const { return std::strtod(display_.c_str(), nullptr); }

void PocketCalculatorEngine::Show(double value) {
  if (!std::isfinite(value)) {
    display_ = "Error";
    error_ = true;
    return;
  }
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value);
  display_ = text;
  if (display_ == "-0") display_ = "0";
  // An exponent can make fifteen digits too wide: -1/30000 takes 21 characters, and with ten
  // digits it becomes -3.333333333e-05, which fits.
  if (display_.size() > kDisplayWidth - 1) {
    std::snprintf(text, sizeof text, "%.10g", value);
    display_ = text;
  }
}

// Leaves fresh_ to the caller. With nothing pending the display stays as it is.
void PocketCalculatorEngine::Finish() {
  const double value = Value();
  switch (pending_) {
    case '+': Show(operand_ + value); break;
    case '-': Show(operand_ - value); break;
    case '*': Show(operand_ * value); break;
    case '/':
      if (value == 0) {
        display_ = "Error";
        error_ = true;
      } else {
        Show(operand_ / value);
      }
      break;
    default: break;
  }
  pending_ = 0;
}

bool PocketCalculatorEngine::Press(char key) {
  // Comes before the error test, because this is the one key that leaves the error state.
  if (key == 'C' || key == 'c') {
    *this = PocketCalculatorEngine();
    return true;
  }
  // Known keys still count as taken, so that the dialog does not pass them on, but they change
  // nothing.
  if (error_) return key == '\b' || (key >= '0' && key <= '9') || std::string_view("._+-*/%=").find(key) != std::string_view::npos;
  if (key >= '0' && key <= '9') {
    if (fresh_) {
      display_ = std::string(1, key);
      fresh_ = false;
    } else if (display_ == "0") {
      display_ = std::string(1, key);
    } else if (display_ == "-0") {
      display_ = std::string("-") + key;
    } else if (display_.size() - (display_[0] == '-') - (display_.find('.') != std::string::npos) <
               kMaxDigits) {
      // Sign and point do not count as digits, so "-1.5" holds two; past fifteen a digit is taken
      // but dropped.
      display_ += key;
    }
    return true;
  }
  switch (key) {
    case '.':
      if (fresh_) {
        display_ = "0.";
        fresh_ = false;
      } else if (display_.find('.') == std::string::npos) {
        display_ += '.';
      }
      return true;
    case '\b':
      // A result or a stored operand cannot be shortened digit by digit.
      if (fresh_) return true;
      display_.pop_back();
      if (display_.empty() || display_ == "-") display_ = "0";
      return true;
    case '_':
      if (display_[0] == '-') display_.erase(0, 1);
      else if (display_ != "0") display_.insert(0, "-");
      return true;
    case '%': {
      const double value = Value();
      // After + or - the percentage is of the first operand: 200 + 10 % shows 20, and = then gives
      // 220. Otherwise it is a plain hundredth: 200 * 10 % shows 0.1, and = gives 20.
      Show(pending_ == '+' || pending_ == '-' ? operand_ * value / 100 : value / 100);
      fresh_ = true;
      return true;
    }
    case '+':
    case '-':
    case '*':
    case '/':
      // A second operation in a row replaces the first; otherwise the pending one is done.
      if (!fresh_ || !pending_) Finish();
      if (error_) return true;
      operand_ = Value();
      pending_ = key;
      fresh_ = true;
      return true;
    case '=':
      Finish();
      fresh_ = true;
      return true;
    default:
      return false;
  }
}

PocketCalculator::PocketCalculator()
    : Dialog(Rect::Sized(0, 0, 4 + kColumns * 5 + 3, 16), "Calculator") {
  SetFlags(kWindowMove | kWindowClose);
  Add(std::make_unique<CalculatorDisplay>(Rect{3, 2, 3 + kDisplayWidth, 3}, engine_));
  int index = 0;
  for (const CalcButton& b : kButtons) {
    // Index 9, the "5", is in column 1 of row 2: x is 8, y is 8, and its command is 209.
    const int x = 3 + (index % kColumns) * 5, y = 4 + (index / kColumns) * 2;
    View* button = Add(std::make_unique<Button>(Rect::Sized(x, y, 5, 2), b.title, kFirstKeyCommand + index));
    // The keys drive the calculator: its buttons never hold the focus.
    button->SetOptions(kSelectable, false);
    ++index;
  }
}

void PocketCalculator::HandleEvent(Event& event) {
  if (event.type == EventType::Key && GetState(kFocused)) {
    const terminal::KeyEvent& k = event.key;
    char key = 0;
    if (k.key == Key::Char && (k.modifiers & ~terminal::kShift) == 0) key = static_cast<char>(k.ch);
    else if (k.key == Key::Enter && k.modifiers == 0) key = '=';
    else if (k.key == Key::Backspace && k.modifiers == 0) key = '\b';
    else if (k.key == Key::Esc && k.modifiers == 0) key = 'C';
    if (key == '\r') key = '=';
    // A key the engine does not take stays uncleared and goes on to Dialog::HandleEvent.
    if (key && engine_.Press(key)) {
      DrawView();
      event.Clear();
      return;
    }
  }
  if (event.type == EventType::Command && event.command >= kFirstKeyCommand &&
      event.command < kFirstKeyCommand + static_cast<int>(std::size(kButtons))) {
    engine_.Press(kButtons[event.command - kFirstKeyCommand].key);
    DrawView();
    event.Clear();
    return;
  }
  Dialog::HandleEvent(event);
}

}  // namespace calcport::editor
