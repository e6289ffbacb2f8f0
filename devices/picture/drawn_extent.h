// The extent of what a picture draws, its strokes whole: the box around every element's
// geometry widened by the stroke around it (caps, and miter joins within the usual limit of
// four half-widths). Worked out in picture coordinates, apart from any way of drawing, so that
// a picture can be cropped to what it shows.
#pragma once

#include <span>

#include "devices/picture/plane.h"

namespace img::picture {

enum class Cap : unsigned char { Butt, Round, Square };
enum class Join : unsigned char { Miter, Round };

class DrawnExtent {
 public:
  bool empty() const { return empty_; }
  Vec min() const { return min_; }
  Vec max() const { return max_; }

  void add(Vec p);
  // A point with everything within `radius` of it.
  void add(Vec p, double radius);
  // The line through `points` stroked `width` wide; `closed` joins its last point to its first.
  void addStroke(std::span<const Vec> points, bool closed, double width, Cap cap, Join join);

 private:
  bool empty_ = true;
  Vec min_, max_;
};

}  // namespace img::picture
