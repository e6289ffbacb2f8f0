#include "devices/picture/arrowheads.h"

#include <algorithm>
#include <cmath>

namespace img::picture {
namespace {

// A parameter of lineEndStyle, kept within sizes that draw sensibly.
double parameter(double value) {
  if (!std::isfinite(value) || value <= 0) return 1;
  return std::clamp(value, 0.1, 10.0);
}

// The arrow's measure on a line of `width`: the head grows with the line (GEM's heads are about
// three line widths long and as wide) and stays visible on the thinnest lines of the picture.
double arrowUnit(double width, double span) { return std::max(1.5 * width, span / 160); }

// The head's half-width is at least this many line widths, so that the line's end, cut back
// to the middle of the head, lies well inside it.
constexpr double kMinHalfWidthInLineWidths = 1.25;

struct Shape {
  double length, halfWidth;
};

// The point at `distance` back along a line from its last point, at(count - 1), toward at(0),
// and how many points, from at(0) on, lie behind it.
struct Walk {
  Vec point;
  size_t kept;
};

template <typename At>
Walk walkBack(size_t count, At at, double distance) {
  double walked = 0;
  for (size_t i = count - 1; i > 0; --i) {
    const Vec from = at(i), to = at(i - 1);
    const double segment = length(to - from);
    if (walked + segment > distance) {  // short of at(i - 1): that point is kept, not doubled
      const double part = (distance - walked) / segment;
      return {from + (to - from) * part, i};
    }
    walked += segment;
  }
  return {at(0), 1};
}

double pathLength(std::span<const Vec> points) {
  double total = 0;
  for (size_t i = 1; i < points.size(); ++i) total += length(points[i] - points[i - 1]);
  return total;
}

}  // namespace

ArrowedLine arrowLine(std::span<const Vec> points, double lineWidth, double span,
                      const std::optional<ArrowParameters> &start, const std::optional<ArrowParameters> &end) {
  ArrowedLine out;
  out.shaft.assign(points.begin(), points.end());
  const double total = pathLength(points);
  if (!(total > 0) || !std::isfinite(total) || (!start && !end)) return out;
  const double width = std::isfinite(lineWidth) && lineWidth > 0 ? lineWidth : 0;

  auto shapeOf = [&](const ArrowParameters &p) {
    const double unit = arrowUnit(width, span);
    Shape shape{parameter(p.length) * unit, parameter(p.width) * unit};
    // Each head takes at most half the line, so that a shaft always shows between them.
    if (const double room = total / 2; shape.length > room) {
      shape.halfWidth *= room / shape.length;
      shape.length = room;
    }
    shape.halfWidth = std::max(shape.halfWidth, kMinHalfWidthInLineWidths * width);
    return shape;
  };
  // The head of the end at(count - 1) and the shaft's end, cut back to the middle of the
  // head. The head points from that cut to the tip: along the line's last stretch, and where
  // the line bends within the head, along its chord, so that the cut end stays inside.
  struct End {
    Arrowhead head;
    Walk cut;
  };
  auto endAt = [&](size_t count, auto at, const Shape &shape) {
    const Vec tip = at(count - 1);
    const Walk cut = walkBack(count, at, shape.length / 2);
    Vec axis = tip - cut.point;
    const double axisLength = length(axis);
    axis = axisLength > 0 ? axis * (1 / axisLength) : Vec{1, 0};
    const Vec back = tip - axis * shape.length, normal{-axis.y, axis.x};
    return End{{tip, back + normal * shape.halfWidth, back - normal * shape.halfWidth}, cut};
  };

  const size_t n = points.size();
  auto forward = [&](size_t i) { return points[i]; };
  auto backward = [&](size_t i) { return points[n - 1 - i]; };
  size_t first = 1, last = n - 1;  // the points between the shaft's ends
  Vec shaftStart = points.front(), shaftEnd = points.back();
  if (end) {
    const Shape shape = shapeOf(*end);
    const End found = endAt(n, forward, shape);
    out.end = found.head;
    out.endCut = shape.length / 2;
    shaftEnd = found.cut.point;
    last = found.cut.kept;
  }
  if (start) {
    const Shape shape = shapeOf(*start);
    const End found = endAt(n, backward, shape);
    out.start = found.head;
    out.startCut = shape.length / 2;
    shaftStart = found.cut.point;
    first = n - found.cut.kept;
  }
  // Each cut takes at most a quarter of the line: the kept points lie between the cuts.
  out.shaft.clear();
  out.shaft.push_back(shaftStart);
  for (size_t i = first; i < last; ++i) out.shaft.push_back(points[i]);
  out.shaft.push_back(shaftEnd);
  return out;
}

}  // namespace img::picture
