// Check boxes and radio buttons: a column of items, each with a hot letter, moved through with
// the arrows and pressed with Space, the hot letter or the mouse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/view.h"

namespace calcport::ui {

class Cluster : public View {
 public:
  Cluster(Rect bounds, std::vector<std::string> items);

  // Check boxes: one bit per item. Radio buttons: the index of the item that is on.
  uint32_t Value() const { return value_; }
  void SetValue(uint32_t value);
  int Focused() const { return focused_; }
  virtual bool On(int item) const = 0;
  virtual void Press(int item) = 0;

  void Draw(Surface& surface) override;
  void HandleEvent(Event& event) override;

 protected:
  virtual const char* Marker(bool on) const = 0;
  virtual void MovedTo(int) {}
  int ColumnWidth() const;
  int ItemAt(Point local) const;
  void Move(int item);

  std::vector<std::string> items_;
  uint32_t value_ = 0;
  int focused_ = 0;
};

class CheckBoxes : public Cluster {
 public:
  using Cluster::Cluster;
  // One bit each: the first 32 items can be checked.
  static constexpr int kMaxItems = 32;
  bool On(int item) const override { return item < kMaxItems && ((value_ >> item) & 1u); }
  void Press(int item) override;

 protected:
  const char* Marker(bool on) const override { return on ? " [X] " : " [ ] "; }
};

class RadioButtons : public Cluster {
 public:
  using Cluster::Cluster;
  bool On(int item) const override { return value_ == static_cast<uint32_t>(item); }
  void Press(int item) override;

 protected:
  const char* Marker(bool on) const override { return on ? " (\x07) " : " ( ) "; }
  // Moving onto a radio button turns it on.
  void MovedTo(int item) override { Press(item); }
};

}  // namespace calcport::ui
