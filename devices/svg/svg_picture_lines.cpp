// Lines and markers: widths, dash patterns, line ends and marker shapes.
#include <algorithm>
#include <cmath>

#include "devices/picture/arrowheads.h"
#include "devices/picture/looks.h"
#include "devices/picture/markers.h"
#include "devices/svg/svg_elements.h"
#include "devices/svg/svg_picture.h"

namespace img::svg {
namespace {

using picture::Cap;
using picture::Join;

// Butt, like any value outside the enumerators, leaves the switch for the last return, so the
// result is never null.
const char *capName(Cap cap) {
  switch (cap) {
    case Cap::Round: return "round";
    case Cap::Square: return "square";
    case Cap::Butt: break;
  }
  return "butt";
}

// Marker outlines as path data, each command written into a buffer and appended at once.
struct MarkerPath {
  // The caller's string, held by reference: it must outlive this object, and every command is
  // appended to what it already holds.
  std::string &d;
  void point(char command, double x, double y) {
    // Room for two numbers, the command letter and the space. writeNumber is given no bound, so
    // this relies on a number taking at most kMaxNumberChars; no terminator is written, the length
    // comes from `at`.
    char buffer[2 * kMaxNumberChars + 2];
    char *at = buffer;
    *at++ = command;
    at = writeNumber(at, x);
    *at++ = ' ';
    at = writeNumber(at, y);
    d.append(buffer, static_cast<size_t>(at - buffer));
  }
  void moveTo(double x, double y) { point('M', x, y); }
  void lineTo(double x, double y) { point('L', x, y); }
  void close() { d += 'z'; }
  // Starts at the leftmost point and goes around in relative arcs: centre (10, 5) with r = 2 moves
  // to 8 5, turns to 12 5 and back to 8 5. One arc cannot do it, because SVG draws nothing for an
  // arc that ends where it starts.
  void circle(double x, double y, double r) {
    moveTo(x - r, y);
    // "a r r 0 1 0 2r 0a r r 0 1 0 -2r 0z": two half turns.
    char radius[kMaxNumberChars];
    // The radius appears four times in the path, so it is formatted once. The view points into
    // `radius`, which has to stay in scope for both half turns.
    const std::string_view radiusText(radius, static_cast<size_t>(writeNumber(radius, r) - radius));
    auto halfTurn = [&](double across) {
      // Holds three numbers (the radius twice, then the distance across) and 11 fixed characters,
      // for which 16 are reserved.
      char buffer[3 * kMaxNumberChars + 16];
      char *at = buffer;
      *at++ = 'a';
      at = std::copy(radiusText.begin(), radiusText.end(), at);
      *at++ = ' ';
      at = std::copy(radiusText.begin(), radiusText.end(), at);
      at = std::copy_n(" 0 1 0 ", 7, at);
      at = writeNumber(at, across);
      *at++ = ' ';
      *at++ = '0';
      d.append(buffer, static_cast<size_t>(at - buffer));
    };
    halfTurn(2 * r);
    halfTurn(-2 * r);
    d += 'z';
  }
};

}  // namespace

// The dash pattern is in multiples of the line width, so it is scaled by the converted width `w`,
// not by the raw `width`: dashes 3 and 1 at w = 2 become "6,2". A type with an empty pattern gets
// no dash attribute and is drawn solid.
void Picture::appendStroke(std::string &out, int32_t colorIndex, int32_t width, int32_t type) const {
  double w = lineWidthOf(width);
  appendAttribute(out, "stroke", color(colorIndex));
  appendAttribute(out, "stroke-width", w);
  std::span<const double> dashes = picture::dashPattern(type);
  if (dashes.empty()) return;
  std::string list;
  for (double dash : dashes) {
    if (!list.empty()) list += ',';
    appendNumber(list, dash * w);
  }
  appendAttribute(out, "stroke-dasharray", list);
}

void Picture::appendLineEnds(std::string &element) {
  // Arrowheads are drawn on their own (appendArrowheads).
  const picture::LineEnds ends = picture::lineEnds(state_);
  // Butt is SVG's own default cap, so it is left out to keep the element short.
  if (ends.cap != Cap::Butt) appendAttribute(element, "stroke-linecap", capName(ends.cap));
  if (ends.join == Join::Round) appendAttribute(element, "stroke-linejoin", "round");
  // Defines a disc as wide as the line, with its reference point at its centre so that it sits on
  // the line's end: width 4 gives a 4 by 4 marker with radius 2 around (2, 2). With userSpaceOnUse
  // the sizes are not multiplied by the stroke width again. It runs only for an end that needs it.
  auto roundMarker = [&] {
    const double width = lineWidthOf(state_.line.width);
    std::string content = "marker markerUnits=\"userSpaceOnUse\"";
    appendAttribute(content, "markerWidth", width);
    appendAttribute(content, "markerHeight", width);
    appendAttribute(content, "refX", width / 2);
    appendAttribute(content, "refY", width / 2);
    content += "><circle";
    appendAttribute(content, "cx", width / 2);
    appendAttribute(content, "cy", width / 2);
    appendAttribute(content, "r", width / 2);
    appendAttribute(content, "fill", color(state_.line.color));
    content += "/></marker>";
    return "url(#" + define("a", '<' + content) + ')';
  };
  if (ends.roundStart) appendAttribute(element, "marker-start", roundMarker());
  if (ends.roundFinish) appendAttribute(element, "marker-end", roundMarker());
}

// Both heads go into one path as closed triangles, filled in the line's colour without a stroke.
// Either head may be absent; with neither, `d` stays empty and no element is emitted.
void Picture::appendArrowheads(const ArrowedLine &line) {
  std::string &d = startPath();
  for (const auto &head : {line.start, line.end})
    if (head) {
      appendPoints(d, std::vector<Vec>{head->tip, head->left, head->right});
      d += 'z';
    }
  if (d.empty()) return;
  std::string &element = startElement("<path");
  appendAttribute(element, "d", d);
  appendAttribute(element, "fill", color(state_.line.color));
  element += "/>\n";
  emit(element);
}

void Picture::strokeLine(std::string_view d) {
  std::string &element = startElement("<path");
  appendAttribute(element, "d", d);
  // SVG fills a path in black unless told otherwise, which would flood the area an open line bends
  // around.
  element += " fill=\"none\"";
  const devices::LineAttributes &line = state_.line;
  appendStroke(element, line.color, line.width, line.type);
  appendLineEnds(element);
  element += "/>\n";
  emit(element);
}

void Picture::extendByLine(std::span<const Vec> points, const std::optional<ArrowedLine> &arrowed) {
  // The drawn extent matters only to a cropped page, so other pages skip the work.
  if (page_.crop) picture::extendByLine(drawn_, state_, frame(), points, arrowed);
}

void Picture::polyline(std::span<const Point> points) {
  if (points.empty()) return;
  std::vector<Vec> path = vecs(points);
  const std::optional<ArrowedLine> arrowed = picture::arrowedLine(state_, frame(), path);
  // With arrowheads the line is stroked along the shaft the arrow layout returns, not along the
  // given points. The reference is to one of two locals, both of which live to the end of the
  // method.
  const std::vector<Vec> &shaft = arrowed ? arrowed->shaft : path;
  std::string &d = startPath();
  appendPoints(d, shaft);
  strokeLine(d);
  if (arrowed) appendArrowheads(*arrowed);
  extendByLine(shaft, arrowed);
}

// All markers of a call are traced into one path, so they share one element and one paint however
// many points there are.
void Picture::polymarker(std::span<const Point> points) {
  if (points.empty()) return;
  const picture::MarkerLook look = picture::markerLook(state_, frame());
  std::string &d = startPath();
  MarkerPath path{d};
  for (Point point : points) picture::traceMarker(path, look, vec(point));
  std::string &element = startElement("<path");
  appendAttribute(element, "d", d);
  std::string paint = colorText(color(state_.marker.color));
  // A filled marker gets no stroke, while a hollow one needs an explicit fill of none to override
  // SVG's black.
  if (look.filled) {
    appendAttribute(element, "fill", paint);
  } else {
    element += " fill=\"none\"";
    appendAttribute(element, "stroke", paint);
    appendAttribute(element, "stroke-width", look.strokeWidth);
  }
  if (page_.crop)
    for (Point point : points) drawn_.add(vec(point), look.reach());
  element += "/>\n";
  emit(element);
}

}  // namespace img::svg
