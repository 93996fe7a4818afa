// Message boxes.
#include "ui/message_box.h"

#include <algorithm>
#include <vector>

#include "ui/application.h"
#include "ui/button.h"
#include "ui/commands.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/static_text.h"

namespace calcport::ui {

// Builds and runs a fixed-width box with a text and a row of buttons. MakeMessageBox lays out the
// dialog from the wrapped text, MessageBox places it and runs it modally, and PlaceBeside finds
// rows that leave a given area visible. The low two bits of the flags pick the title, the button
// flags the buttons.
std::unique_ptr<Dialog> MakeMessageBox(const std::string& text, uint16_t flags) {
  static const char* const kTitles[] = {"Error", "Warning", "Information", "Confirm"};
  struct Choice {
    uint16_t flag;
    const char* title;
    int command;
  };
  static const Choice kChoices[] = {{kYesButton, "~Y~es", kYes},
                                    {kNoButton, "~N~o", kNo},
                                    {kOkButton, "O~K~", kOk},
                                    {kCancelButton, "Cancel", kCancel}};
  constexpr int kWidth = 40, kButtonWidth = 10, kGap = 2;
  const int textWidth = kWidth - 6;
  std::string marked = "\x03";
  // The mark is repeated after each newline, so "a\nb" becomes \x03a\n\x03b before wrapping.
  for (char c : text) marked += c == '\n' ? std::string("\n\x03") : std::string(1, c);
  const std::vector<std::string> lines = WrapText(marked, textWidth);
  const int textRows = static_cast<int>(lines.size());
  // Frame, a blank row, the text, a blank row, the buttons and their shadow, frame.
  const int height = textRows + 6;
  auto dialog = std::make_unique<Dialog>(Rect::Sized(0, 0, kWidth, height), kTitles[flags & 3]);
  std::string centred;
  for (const std::string& line : lines) centred += line + "\n";
  centred.pop_back();
  dialog->Add(std::make_unique<StaticText>(Rect::Sized(3, 2, textWidth, textRows), centred));

  std::vector<const Choice*> buttons;
  for (const Choice& c : kChoices)
    if (flags & c.flag) buttons.push_back(&c);
  // Without a button flag the box would offer no answer, so it gets OK; the index depends on the
  // order of kChoices.
  if (buttons.empty()) buttons.push_back(&kChoices[2]);
  const int count = static_cast<int>(buttons.size());
  const int row = height - 3;
  // Two buttons take 10 + 2 + 10 = 22 columns, so they start at (40 - 22) / 2 = 9 and 21.
  int x = (kWidth - (count * kButtonWidth + (count - 1) * kGap)) / 2;
  Button* first = nullptr;
  for (const Choice* c : buttons) {
    Button* b = dialog->Add(std::make_unique<Button>(Rect::Sized(x, row, kButtonWidth, 2), c->title,
                                                     c->command, first == nullptr));
    if (!first) first = b;
    x += kButtonWidth + kGap;
  }
  first->Select();
  return dialog;
}

Point PlaceBeside(Point desk, Point size, Rect avoid) {
  const int x = std::max(0, (desk.x - size.x) / 2);
  const int height = size.y + 1;  // and the shadow's row
  // Compares rows alone; columns are ignored, as the box moves only up or down.
  const auto covers = [&](int y) { return y < avoid.y2 && y + height > avoid.y1; };
  const int centred = std::max(0, (desk.y - size.y) / 2);
  if (!covers(centred)) return {x, centred};
  // Below is tried before above. On a desk of 23 rows, a box of 9 is centred at 7; with rows 10
  // and 11 to avoid it goes to 12, since 12 + 10 fits. If neither side has room, it stays centred
  // and covers the area.
  if (avoid.y2 + height <= desk.y) return {x, avoid.y2};
  if (avoid.y1 - height >= 0) return {x, avoid.y1 - height};
  return {x, centred};
}

int MessageBox(Application& app, const std::string& text, uint16_t flags, std::optional<Rect> avoid) {
  std::unique_ptr<Dialog> dialog = MakeMessageBox(text, flags);
  if (avoid) {
    const Desktop& desk = app.GetDesktop();
    const Point origin = desk.MakeGlobal({0, 0});
    // The area comes in screen coordinates, while the dialog is placed within the desktop.
    const Point at = PlaceBeside(desk.Size(), dialog->Size(), avoid->Moved(-origin.x, -origin.y));
    // Centring is switched off so that it does not override the position set next.
    dialog->SetOptions(kCentered, false);
    dialog->ChangeBounds(Rect::Sized(at.x, at.y, dialog->Size().x, dialog->Size().y));
  }
  return app.ExecView(*dialog);
}

}  // namespace calcport::ui
