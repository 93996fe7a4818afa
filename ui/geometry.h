// Points and rectangles of screen cells, 0-based, with the right and bottom edges exclusive.
#pragma once

#include <algorithm>

namespace calcport::ui {

struct Point {
  int x = 0, y = 0;
  Point operator+(Point o) const { return {x + o.x, y + o.y}; }
  Point operator-(Point o) const { return {x - o.x, y - o.y}; }
  bool operator==(const Point&) const = default;
};

// Covers the columns x1..x2-1 and the rows y1..y2-1.
struct Rect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;

  static Rect Sized(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }
  int Width() const { return x2 - x1; }
  int Height() const { return y2 - y1; }
  Point Origin() const { return {x1, y1}; }
  Point Size() const { return {Width(), Height()}; }
  bool Empty() const { return x2 <= x1 || y2 <= y1; }
  bool Contains(Point p) const { return p.x >= x1 && p.x < x2 && p.y >= y1 && p.y < y2; }
  Rect Moved(int dx, int dy) const { return {x1 + dx, y1 + dy, x2 + dx, y2 + dy}; }
  Rect Grown(int dx, int dy) const { return {x1 - dx, y1 - dy, x2 + dx, y2 + dy}; }
  Rect Intersect(const Rect& o) const {
    return {std::max(x1, o.x1), std::max(y1, o.y1), std::min(x2, o.x2), std::min(y2, o.y2)};
  }
  bool operator==(const Rect&) const = default;
};

}  // namespace calcport::ui
