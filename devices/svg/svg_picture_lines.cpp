// Lines and markers: widths, dash patterns, line ends and marker shapes.
#include <algorithm>
#include <cmath>

#include "devices/svg/svg_elements.h"
#include "devices/svg/svg_looks.h"
#include "devices/svg/svg_picture.h"

namespace img::svg {
namespace {

// A parameter of lineEndStyle, kept within sizes that draw sensibly.
double endParameter(double value) {
  // The finite test must come first, since std::clamp would let a NaN through. Zero, negative and
  // non-finite values mean the neutral factor 1; the rest are clamped, so -3 gives 1, 0.05 gives
  // 0.1 and 25 gives 10.
  if (!std::isfinite(value) || value <= 0) return 1;
  return std::clamp(value, 0.1, 10.0);
}

// The measure of an arrow on a line of `width`: it grows with the line but stays visible on
// the thinnest lines of a picture whose longer side is `span`.
double arrowUnit(double width, double span) { return std::max(3 * width, span / 160); }

// Kinds without a cap of their own, arrows among them, fall to "butt". That is SVG's default, so
// appendLineEnds writes no cap attribute for it.
const char *capOf(int kind) {
  switch (kind) {
    case kEndRound: return "round";
    case kEndProjecting: return "square";
    default: return "butt";
  }
}

}  // namespace

// A width of zero or less, or one too thin to see, is raised to the hairline. Strokes, dashes and
// line ends must all take their width from here to stay in proportion.
double Picture::lineWidthOf(int width) const { return std::max(static_cast<double>(width), hairline()); }

void Picture::appendStroke(std::string &out, int colorIndex, int width, int type) const {
  double w = lineWidthOf(width);
  appendAttribute(out, "stroke", colorText(color(colorIndex)));
  appendAttribute(out, "stroke-width", w);
  // An empty pattern leaves the dash attribute out, which SVG draws as a solid line.
  std::span<const double> dashes = dashPattern(type);
  if (dashes.empty()) return;
  std::string list;
  for (double dash : dashes) {
    if (!list.empty()) list += ',';
    appendNumber(list, dash * w);
  }
  appendAttribute(out, "stroke-dasharray", list);
}

// Builds a triangle whose sizes follow the line width. With width 10 and span 1600 the unit is
// max(30, 10) = 30; end parameters 2 and 2 then give a length of 60, a half height of 2 * 0.75 *
// 30 = 45 and a marker 60 by 90.
std::string Picture::arrowMarker(const LineEnd &end, bool atStart, double width) {
  double unit = arrowUnit(width, frame_.span());
  double length = endParameter(end.first) * unit;
  double half = endParameter(end.second) * 0.75 * unit;
  // The unit already contains the line width. SVG's default marker units would multiply by the
  // stroke width a second time.
  std::string content = "marker markerUnits=\"userSpaceOnUse\" orient=\"auto\"";
  appendAttribute(content, "markerWidth", length);
  appendAttribute(content, "markerHeight", 2 * half);
  appendAttribute(content, "refX", atStart ? 0.0 : length);
  appendAttribute(content, "refY", half);
  content += "><path";
  // The triangle must fill the marker's box exactly, from 0 to length and from 0 to 2 * half,
  // because SVG clips a marker to that box by default. Its tip is at x = 0 for a start and at x =
  // length for an end.
  std::string d;
  if (atStart)  // the marker's x axis runs along the line, away from its start
    d = "M0 " + number(half) + 'L' + number(length) + " 0V" + number(2 * half) + 'z';
  else
    d = "M0 0L" + number(length) + ' ' + number(half) + "L0 " + number(2 * half) + 'z';
  appendAttribute(content, "d", d);
  // A marker does not inherit the paint of the line that refers to it, so the colour is written
  // into the marker itself.
  appendAttribute(content, "fill", colorText(color(attributes_.lineColor)));
  content += "/></marker>";
  return define("a", '<' + content);
}

// Adds the cap, join and marker attributes to `element`. Arrow ends may move the first and last of
// `points` in place, so a caller must write its path data after this call.
void Picture::appendLineEnds(std::string &element, std::vector<Vec> *points) {
  const Attributes &a = attributes_;
  double width = lineWidthOf(a.lineWidth);
  const LineEnd &start = a.lineStart, &end = a.lineEnd;
  // One path has one cap: ends that differ are drawn butt, a round end by a round marker.
  const char *cap = start.kind == end.kind ? capOf(start.kind) : "butt";
  // Comparing as string views compares the text, not the pointers.
  if (std::string_view(cap) != "butt") {
    appendAttribute(element, "stroke-linecap", cap);
    if (std::string_view(cap) == "round") appendAttribute(element, "stroke-linejoin", "round");
  }
  // Returns the id of the marker for one end, or an empty string when that end needs none.
  auto endMarker = [&](const LineEnd &which, bool atStart) -> std::string {
    if (which.kind == kEndArrow) {
      std::string id = arrowMarker(which, atStart, width);
      // The line stops inside the arrow, so that its end does not show past the tip.
      double arrowLength = endParameter(which.first) * arrowUnit(width, frame_.span());
      if (points && points->size() >= 2) {
        Vec &tip = atStart ? points->front() : points->back();
        Vec next = atStart ? (*points)[1] : (*points)[points->size() - 2];
        double segment = length(next - tip);
        if (segment > arrowLength) tip = tip + (next - tip) * (0.7 * arrowLength / segment);
      }
      return id;
    }
    if (which.kind == kEndRound && start.kind != end.kind) {
      std::string content = "marker markerUnits=\"userSpaceOnUse\"";
      appendAttribute(content, "markerWidth", width);
      appendAttribute(content, "markerHeight", width);
      appendAttribute(content, "refX", width / 2);
      appendAttribute(content, "refY", width / 2);
      content += "><circle";
      appendAttribute(content, "cx", width / 2);
      appendAttribute(content, "cy", width / 2);
      appendAttribute(content, "r", width / 2);
      appendAttribute(content, "fill", colorText(color(a.lineColor)));
      content += "/></marker>";
      return define("a", '<' + content);
    }
    return {};
  };
  if (std::string id = endMarker(start, true); !id.empty()) appendAttribute(element, "marker-start", "url(#" + id + ')');
  if (std::string id = endMarker(end, false); !id.empty()) appendAttribute(element, "marker-end", "url(#" + id + ')');
}

void Picture::polyline(std::span<const Point> points) {
  if (points.empty()) return;
  std::vector<Vec> path = vecs(points);
  std::string ends;
  // This comes before the path data because it may change `path`; the attributes wait in `ends`
  // until the element is put together.
  appendLineEnds(ends, &path);
  std::string d;
  appendPoints(d, path);
  std::string element = "<path";
  appendAttribute(element, "d", d);
  element += " fill=\"none\"";
  appendStroke(element, attributes_.lineColor, attributes_.lineWidth, attributes_.lineType);
  element += ends + "/>\n";
  body_ += element;
}

// Draws all the points as subpaths of a single path, so the paint is written once. With a span of
// 1000, a marker size of 0 becomes 10 and a size of 1 is raised to 5.
void Picture::polymarker(std::span<const Point> points) {
  if (points.empty()) return;
  const Attributes &a = attributes_;
  MarkerShape shape = markerShape(a.markerType);
  // A marker stays visible however small its size: GEM's default size is one unit.
  double size = a.markerSize > 0 ? std::max(static_cast<double>(a.markerSize), frame_.span() / 200) : frame_.span() / 100;
  double h = size / 2;
  // Only the triangles need this; the other shapes look the same with y reversed.
  double up = -h * frame_.ySign();  // "up" as seen on the page
  std::string d;
  auto move = [&](double x, double y) {
    d += 'M';
    appendNumber(d, x);
    d += ' ';
    appendNumber(d, y);
  };
  auto line = [&](double x, double y) {
    d += 'L';
    appendNumber(d, x);
    d += ' ';
    appendNumber(d, y);
  };
  // An SVG arc whose start and end coincide draws nothing, so a circle takes two half arcs. For x
  // = 10 and r = 5 the path starts at 5, runs 10 to the right and then 10 back.
  auto circle = [&](double x, double y, double r) {
    move(x - r, y);
    std::string radius = number(r);
    d += 'a' + radius + ' ' + radius + " 0 1 0 " + number(2 * r) + " 0";
    d += 'a' + radius + ' ' + radius + " 0 1 0 " + number(-2 * r) + " 0z";
  };
  using enum MarkerShape;
  for (Point point : points) {
    // Scaling by the root of one half makes diagonal arms as long as upright ones: for h = 10, k
    // is about 7.07 and the arm still reaches 10 from the centre.
    double x = point.x, y = point.y, k = h * std::sqrt(0.5);
    switch (shape) {
      case Dot: circle(x, y, std::max(size / 8, hairline())); break;
      case Circle:
      case FilledCircle: circle(x, y, h); break;
      case Plus: move(x - h, y), line(x + h, y), move(x, y - h), line(x, y + h); break;
      case Cross: move(x - k, y - k), line(x + k, y + k), move(x - k, y + k), line(x + k, y - k); break;
      case Asterisk:
        move(x - h, y), line(x + h, y), move(x, y - h), line(x, y + h);
        move(x - k, y - k), line(x + k, y + k), move(x - k, y + k), line(x + k, y - k);
        break;
      case Square:
      // Filled and hollow forms share one outline; the paint chosen after the loop tells them
      // apart.
      case FilledSquare: move(x - h, y - h), line(x + h, y - h), line(x + h, y + h), line(x - h, y + h), d += 'z'; break;
      case Diamond:
      case FilledDiamond: move(x, y - h), line(x + h, y), line(x, y + h), line(x - h, y), d += 'z'; break;
      case TriangleUp:
      // The apex lies at y + up and the base at y - up, so the triangle is as high and as wide as
      // the marker size.
      case FilledTriangleUp: move(x, y + up), line(x + h, y - up), line(x - h, y - up), d += 'z'; break;
      case TriangleDown: move(x, y - up), line(x + h, y + up), line(x - h, y + up), d += 'z'; break;
    }
  }
  std::string element = "<path";
  appendAttribute(element, "d", d);
  std::string paint = colorText(color(a.markerColor));
  if (markerShapeIsFilled(shape)) {
    appendAttribute(element, "fill", paint);
  } else {
    element += " fill=\"none\"";
    appendAttribute(element, "stroke", paint);
    // Hollow shapes get a line of a twelfth of their size, but no thinner than the hairline: size
    // 24 gives 2.
    appendAttribute(element, "stroke-width", std::max(hairline(), size / 12));
  }
  element += "/>\n";
  body_ += element;
}

}  // namespace img::svg
