// Lines and markers: widths, dash patterns, line ends and marker shapes.
#include <algorithm>
#include <cmath>

#include "devices/svg/arrowheads.h"
#include "devices/svg/svg_elements.h"
#include "devices/svg/svg_looks.h"
#include "devices/svg/svg_picture.h"

namespace img::svg {
namespace {

const char *capOf(int kind) {
  switch (kind) {
    case kEndRound: return "round";
    case kEndProjecting: return "square";
    default: return "butt";
  }
}

}  // namespace

double Picture::lineWidthOf(int width) const { return std::max(static_cast<double>(width), hairline()); }

void Picture::appendStroke(std::string &out, int colorIndex, int width, int type) const {
  double w = lineWidthOf(width);
  appendAttribute(out, "stroke", colorText(color(colorIndex)));
  appendAttribute(out, "stroke-width", w);
  std::span<const double> dashes = dashPattern(type);
  if (dashes.empty()) return;
  std::string list;
  for (double dash : dashes) {
    if (!list.empty()) list += ',';
    appendNumber(list, dash * w);
  }
  appendAttribute(out, "stroke-dasharray", list);
}

std::optional<ArrowedLine> Picture::arrowLineOf(std::span<const Vec> points) const {
  auto arrowOf = [](const LineEnd &end) -> std::optional<ArrowParameters> {
    if (end.kind != kEndArrow) return std::nullopt;
    return ArrowParameters{end.first, end.second};
  };
  const auto start = arrowOf(attributes_.lineStart), end = arrowOf(attributes_.lineEnd);
  if (!start && !end) return std::nullopt;
  return arrowLine(points, lineWidthOf(attributes_.lineWidth), frame_.span(), start, end);
}

void Picture::appendLineEnds(std::string &element) {
  const Attributes &a = attributes_;
  const LineEnd &start = a.lineStart, &end = a.lineEnd;
  // One path has one cap: ends that differ are drawn butt, a round end by a round marker.
  // Arrowheads are drawn on their own (appendArrowheads).
  const char *cap = start.kind == end.kind ? capOf(start.kind) : "butt";
  if (std::string_view(cap) != "butt") {
    appendAttribute(element, "stroke-linecap", cap);
    if (std::string_view(cap) == "round") appendAttribute(element, "stroke-linejoin", "round");
  }
  if (start.kind == end.kind) return;
  auto roundMarker = [&] {
    const double width = lineWidthOf(a.lineWidth);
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
    return "url(#" + define("a", '<' + content) + ')';
  };
  if (start.kind == kEndRound) appendAttribute(element, "marker-start", roundMarker());
  if (end.kind == kEndRound) appendAttribute(element, "marker-end", roundMarker());
}

void Picture::appendArrowheads(const ArrowedLine &line) {
  std::string d;
  for (const auto &head : {line.start, line.end})
    if (head) {
      appendPoints(d, std::vector<Vec>{head->tip, head->left, head->right});
      d += 'z';
    }
  if (d.empty()) return;
  body_ += "<path";
  appendAttribute(body_, "d", d);
  appendAttribute(body_, "fill", colorText(color(attributes_.lineColor)));
  body_ += "/>\n";
}

void Picture::strokeLine(std::string_view d) {
  std::string element = "<path";
  appendAttribute(element, "d", d);
  element += " fill=\"none\"";
  appendStroke(element, attributes_.lineColor, attributes_.lineWidth, attributes_.lineType);
  appendLineEnds(element);
  element += "/>\n";
  body_ += element;
}

void Picture::extendByLine(std::span<const Vec> points, const std::optional<ArrowedLine> &arrowed) {
  if (!page_.crop || points.empty()) return;
  const Attributes &a = attributes_;
  const double width = lineWidthOf(a.lineWidth);
  const bool sameEnds = a.lineStart.kind == a.lineEnd.kind;
  const Cap cap = !sameEnds ? Cap::Butt
                  : a.lineStart.kind == kEndRound ? Cap::Round
                  : a.lineStart.kind == kEndProjecting ? Cap::Square
                                                          : Cap::Butt;
  drawn_.addStroke(points, false, width, cap, cap == Cap::Round ? Join::Round : Join::Miter);
  if (!sameEnds && a.lineStart.kind == kEndRound) drawn_.add(points.front(), width / 2);
  if (!sameEnds && a.lineEnd.kind == kEndRound) drawn_.add(points.back(), width / 2);
  if (!arrowed) return;
  for (const auto &head : {arrowed->start, arrowed->end})
    if (head)
      for (Vec corner : {head->tip, head->left, head->right}) drawn_.add(corner);
}

void Picture::polyline(std::span<const Point> points) {
  if (points.empty()) return;
  std::vector<Vec> path = vecs(points);
  const std::optional<ArrowedLine> arrowed = arrowLineOf(path);
  const std::vector<Vec> &shaft = arrowed ? arrowed->shaft : path;
  std::string d;
  appendPoints(d, shaft);
  strokeLine(d);
  if (arrowed) appendArrowheads(*arrowed);
  extendByLine(shaft, arrowed);
}

void Picture::polymarker(std::span<const Point> points) {
  if (points.empty()) return;
  const Attributes &a = attributes_;
  MarkerShape shape = markerShape(a.markerType);
  // A marker stays visible however small its size: GEM's default size is one unit.
  double size = a.markerSize > 0 ? std::max(static_cast<double>(a.markerSize), frame_.span() / 200) : frame_.span() / 100;
  double h = size / 2;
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
  auto circle = [&](double x, double y, double r) {
    move(x - r, y);
    std::string radius = number(r);
    d += 'a' + radius + ' ' + radius + " 0 1 0 " + number(2 * r) + " 0";
    d += 'a' + radius + ' ' + radius + " 0 1 0 " + number(-2 * r) + " 0z";
  };
  using enum MarkerShape;
  for (Point point : points) {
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
      case FilledSquare: move(x - h, y - h), line(x + h, y - h), line(x + h, y + h), line(x - h, y + h), d += 'z'; break;
      case Diamond:
      case FilledDiamond: move(x, y - h), line(x + h, y), line(x, y + h), line(x - h, y), d += 'z'; break;
      case TriangleUp:
      case FilledTriangleUp: move(x, y + up), line(x + h, y - up), line(x - h, y - up), d += 'z'; break;
      case TriangleDown: move(x, y - up), line(x + h, y + up), line(x - h, y + up), d += 'z'; break;
    }
  }
  std::string element = "<path";
  appendAttribute(element, "d", d);
  std::string paint = colorText(color(a.markerColor));
  const double strokeWidth = markerShapeIsFilled(shape) ? 0 : std::max(hairline(), size / 12);
  if (markerShapeIsFilled(shape)) {
    appendAttribute(element, "fill", paint);
  } else {
    element += " fill=\"none\"";
    appendAttribute(element, "stroke", paint);
    appendAttribute(element, "stroke-width", strokeWidth);
  }
  // Every shape lies within half the size of its point (a dot less); its stroke's miters reach
  // at most 1.2 stroke widths beyond.
  if (page_.crop)
    for (Point point : points) drawn_.add(vec(point), std::max(h, hairline()) + 1.2 * strokeWidth);
  element += "/>\n";
  body_ += element;
}

}  // namespace img::svg
