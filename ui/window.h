// A window: a group with a frame, a title, an optional number, close and zoom marks, that can be
// moved, resized and zoomed with the mouse or the keyboard.
#pragma once

#include <memory>
#include <string>

#include "ui/group.h"
#include "ui/palette.h"

namespace calcport::ui {

class Frame;
class ScrollBar;

enum WindowFlag : uint8_t {
  kWindowMove = 1,
  kWindowGrow = 2,
  kWindowClose = 4,
  kWindowZoom = 8,
  kWindowAll = kWindowMove | kWindowGrow | kWindowClose | kWindowZoom,
};

class Window : public Group {
 public:
  static constexpr Point kMinimumSize{16, 6};

  // Number 0 means none; 1 to 9 are shown in the frame and selected with Alt+digit.
  Window(Rect bounds, std::string title, int number = 0);

  const std::string& Title() const { return title_; }
  void SetTitle(std::string title);
  int Number() const { return number_; }
  uint8_t Flags() const { return flags_; }
  void SetFlags(uint8_t flags) { flags_ = flags; }
  void SetColours(const palette::WindowColours& colours) { colours_ = colours; }
  Frame& GetFrame() const { return *frame_; }
  // The window whose colours a view inside it draws in, or none.
  static const Window* Around(const View& view);

  // A scroll bar on the right edge (vertical) or the bottom edge of the frame, owned by the
  // window and following its size.
  ScrollBar* StandardScrollBar(bool vertical);

  // Fills the desktop, or goes back to where it was.
  void Zoom();
  bool Zoomed() const;
  // Closes the window when its contents agree (or without asking); a modal one ends its loop
  // with cancel instead.
  void Close(bool ask = true);
  // Arrows move, Shift+arrows resize, Enter or Esc ends.
  void MoveByKeyboard();

  void SizeLimits(Point& min, Point& max) const override;
  Rect BoundsAfterOwnerResize(Point delta) const override;
  void HandleEvent(Event& event) override;
  void SetState(uint16_t flag, bool on) override;

 protected:
  void DrawBackground(Surface& surface) override;
  const palette::WindowColours* OwnColours() const override { return &colours_; }

 private:
  std::string title_;
  int number_;
  uint8_t flags_ = kWindowAll;
  palette::WindowColours colours_ = palette::kBlueWindow;
  Frame* frame_;
  Rect zoomRect_;
};

}  // namespace calcport::ui
