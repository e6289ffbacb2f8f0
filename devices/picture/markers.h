// Markers as shapes on the page: their size, their stroke and their outline, traced into any
// painter's path.
#pragma once

#include <algorithm>
#include <cmath>

#include "devices/picture/geometry.h"
#include "devices/picture/looks.h"
#include "devices/picture_state.h"

namespace img::picture {

struct MarkerLook {
  MarkerShape shape = MarkerShape::Asterisk;
  double size = 0;         // across, in picture units
  bool filled = false;     // else stroked
  double strokeWidth = 0;  // of a stroked shape
  double upward = 0;       // half the size, signed so that it points up on the page
  double hairline = 0;
  // Every shape lies within this distance of its point, its stroke's miters included.
  double reach() const { return std::max(size / 2, hairline) + 1.2 * strokeWidth; }
};

MarkerLook markerLook(const devices::PictureState &state, const Frame &frame);

// Traces the marker at `at` into `path`, which has moveTo(x, y), lineTo(x, y), close() and
// circle(x, y, radius) (a closed circle of its own).
template <typename Path>
void traceMarker(Path &path, const MarkerLook &look, Vec at) {
  const double x = at.x, y = at.y, h = look.size / 2, k = h * std::sqrt(0.5), up = look.upward;
  auto segment = [&](double x1, double y1, double x2, double y2) {
    path.moveTo(x1, y1);
    path.lineTo(x2, y2);
  };
  using enum MarkerShape;
  switch (look.shape) {
    case Dot: path.circle(x, y, std::max(look.size / 8, look.hairline)); break;
    case Circle:
    case FilledCircle: path.circle(x, y, h); break;
    case Plus: segment(x - h, y, x + h, y), segment(x, y - h, x, y + h); break;
    case Cross: segment(x - k, y - k, x + k, y + k), segment(x - k, y + k, x + k, y - k); break;
    case Asterisk:
      segment(x - h, y, x + h, y), segment(x, y - h, x, y + h);
      segment(x - k, y - k, x + k, y + k), segment(x - k, y + k, x + k, y - k);
      break;
    case Square:
    case FilledSquare:
      path.moveTo(x - h, y - h), path.lineTo(x + h, y - h), path.lineTo(x + h, y + h), path.lineTo(x - h, y + h);
      path.close();
      break;
    case Diamond:
    case FilledDiamond:
      path.moveTo(x, y - h), path.lineTo(x + h, y), path.lineTo(x, y + h), path.lineTo(x - h, y), path.close();
      break;
    case TriangleUp:
    case FilledTriangleUp:
      path.moveTo(x, y + up), path.lineTo(x + h, y - up), path.lineTo(x - h, y - up), path.close();
      break;
    case TriangleDown:
      path.moveTo(x, y - up), path.lineTo(x + h, y + up), path.lineTo(x - h, y + up), path.close();
      break;
  }
}

}  // namespace img::picture
