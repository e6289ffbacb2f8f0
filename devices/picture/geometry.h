// Geometry of the picture: the frame that places picture coordinates on the page, and the
// ellipses and arcs that the driver describes by conjugate diameters and direction vectors.
#pragma once

#include <cstdint>
#include <vector>

#include "devices/picture/plane.h"
#include "devices/picture_state.h"

namespace img::picture {

// The picture's extent as two corners, the first one lower-left. The page is the extent's
// rectangle seen upright: a first y below the second means y grows upward, so the frame
// mirrors y; a first x right of the second mirrors x.
struct Frame {
  int32_t x1 = 0, y1 = 0, x2 = 32767, y2 = 32767;

  double width() const;   // at least 1
  double height() const;  // at least 1
  // +1 or -1: the sign with which a picture axis runs along the page's axis (page y downward).
  int xSign() const { return x2 >= x1 ? 1 : -1; }
  int ySign() const { return y1 > y2 ? 1 : -1; }
  // The page position of a picture point.
  double pageX(double x) const { return xSign() * (x - x1); }
  double pageY(double y) const { return ySign() * (y - y2); }
  // Identity when picture and page coordinates are the same.
  bool isIdentity() const { return xSign() == 1 && ySign() == 1 && x1 == 0 && y2 == 0; }
  // The longer side: the measure of the device's own sizes (hairlines, pattern cells).
  double span() const { return width() > height() ? width() : height(); }
};

// The frame of the picture's extent in force.
inline Frame frameOf(const devices::PictureState &state) {
  return {state.extent[0].x, state.extent[0].y, state.extent[1].x, state.extent[1].y};
}

// An ellipse given by its centre and two conjugate semi-diameters A and B: the points
// centre + cos(t) A + sin(t) B.
struct ConjugateEllipse {
  Vec centre, a, b;

  double determinant() const { return a.x * b.y - b.x * a.y; }
  bool degenerate() const;
  Vec at(double t) const;
  // The parameter where the ray from the centre in direction `d` meets the ellipse.
  double parameterOf(Vec d) const;
  // Semi-axes and the angle (degrees, from the x axis toward the y axis) of the first one.
  struct Axes {
    double rx, ry, angle;
  };
  Axes axes() const;
};

// The ellipse of a circle, and of the driver's centre and two conjugate-diameter endpoints.
inline ConjugateEllipse circleOf(Vec centre, double radius) { return {centre, {radius, 0}, {0, radius}}; }
inline ConjugateEllipse ellipseOf(Vec centre, Vec first, Vec second) {
  return {centre, first - centre, second - centre};
}

// An arc's close type for an arc left open (else DRV_CLOSE_PIE or DRV_CLOSE_CHORD).
constexpr int kOpenArc = -1;

// The part of `e` from the ray `start` to the ray `end` in the direction of rising t (from A
// toward B): its first parameter and its sweep, in (0, 2 pi]; equal directions give the whole
// ellipse.
struct ArcSpan {
  double t0, sweep;
};
ArcSpan arcSpan(const ConjugateEllipse &e, Vec start, Vec end);

// Points along that arc, in order: `count` + 1 evenly spaced ones and the arc's farthest
// points along both axes, so that their box is the arc's.
std::vector<Vec> arcPoints(const ConjugateEllipse &e, ArcSpan span, int count);

}  // namespace img::picture
