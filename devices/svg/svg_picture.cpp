/*
 * Turns closed shapes and arcs into SVG elements. A shape builds its markup in the shared buffers
 * element_ and path_, hands it to finishArea or strokeLine for its paint, then widens the drawn
 * extent that a cropped page is sized from. Since the buffers are reused, a reference from
 * startElement or startPath holds its content only until the next call of the same function.
 * Circles, ellipses and their arcs share one form, the conjugate ellipse.
 */
#include "devices/svg/svg_picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "devices/svg/svg_elements.h"

using img::picture::Cap;
using img::picture::Join;

namespace img::svg {

void Picture::polygon(std::span<const Point> points) {
  // Without points the path data would be a lone Z, which is not valid: a path has to begin with a
  // move.
  if (points.empty()) return;
  std::string &d = startPath();
  const std::vector<Vec> outline = vecs(points);
  appendPoints(d, outline);
  d += 'Z';
  std::string &element = startElement("<path");
  appendAttribute(element, "d", d);
  // Where the outline crosses itself, regions enclosed an even number of times stay unfilled.
  element += " fill-rule=\"evenodd\"";
  finishArea(element);
  extendByArea(outline, true);
}

void Picture::rectangle(Point first, Point second) {
  std::string &element = startElement("<rect");
  appendAttribute(element, "x", std::min(first.x, second.x));
  appendAttribute(element, "y", std::min(first.y, second.y));
  // The corners may come in any order: x values 30 and 10 give x 10 and width 20. Subtracting as
  // double keeps far-apart values from overflowing int32_t.
  appendAttribute(element, "width", std::abs(static_cast<double>(first.x) - second.x));
  appendAttribute(element, "height", std::abs(static_cast<double>(first.y) - second.y));
  finishArea(element);
  extendByBox(vec(first), vec(second));
}

void Picture::roundedRectangle(Point first, Point second, Point radii) {
  double width = std::abs(static_cast<double>(first.x) - second.x);
  double height = std::abs(static_cast<double>(first.y) - second.y);
  std::string &element = startElement("<rect");
  appendAttribute(element, "x", std::min(first.x, second.x));
  appendAttribute(element, "y", std::min(first.y, second.y));
  appendAttribute(element, "width", width);
  appendAttribute(element, "height", height);
  // The sign of a radius is dropped and half the side is its limit: radius -8 on a width of 10
  // gives rx 5.
  appendAttribute(element, "rx", std::min(std::abs(static_cast<double>(radii.x)), width / 2));
  appendAttribute(element, "ry", std::min(std::abs(static_cast<double>(radii.y)), height / 2));
  finishArea(element);
  extendByBox(vec(first), vec(second));
}

void Picture::circle(Point centre, uint32_t radius) {
  std::string &element = startElement("<circle");
  appendAttribute(element, "cx", centre.x);
  appendAttribute(element, "cy", centre.y);
  appendAttribute(element, "r", radius);
  finishArea(element);
  const double r = radius;
  extendByBox(vec(centre) - Vec{r, r}, vec(centre) + Vec{r, r});
}

void Picture::ellipse(Point centre, Point first, Point second) {
  const ConjugateEllipse e = picture::ellipseOf(vec(centre), vec(first), vec(second));
  if (e.degenerate()) {  // flat: its two diameters as lines
    std::string &d = startPath();
    appendPoints(d, std::vector<Vec>{e.centre - e.a, e.centre + e.a});
    appendPoints(d, std::vector<Vec>{e.centre - e.b, e.centre + e.b});
    std::string &element = startElement("<path");
    appendAttribute(element, "d", d);
    finishArea(element);
    extendByArea(std::vector<Vec>{e.centre - e.a, e.centre + e.a, e.centre - e.b, e.centre + e.b}, false);
    return;
  }
  auto axes = e.axes();
  std::string &element = startElement("<ellipse");
  appendAttribute(element, "cx", centre.x);
  appendAttribute(element, "cy", centre.y);
  appendAttribute(element, "rx", axes.rx);
  appendAttribute(element, "ry", axes.ry);
  // The angle is compared as written, with two decimals, so a turn of 0.004 counts as none and the
  // transform is left out.
  if (std::string angle = number(axes.angle); angle != "0")
    appendAttribute(element, "transform", "rotate(" + angle + ' ' + std::to_string(centre.x) + ' ' +
                                              std::to_string(centre.y) + ')');
  finishArea(element);
  // The box of the turned ellipse: the farthest points of A cos t + B sin t along each axis.
  const Vec reach{std::hypot(e.a.x, e.b.x), std::hypot(e.a.y, e.b.y)};
  extendByBox(e.centre - reach, e.centre + reach);
}

// All arcs end here. An open arc is stroked as a line; a pie or chord becomes a filled path.
void Picture::drawArc(const ConjugateEllipse &e, Vec start, Vec end, int closeType) {
  if (e.degenerate()) return;  // no arc to follow
  const ArcSpan span = arcSpan(e, start, end);
  std::string &d = startPath();
  if (closeType == kOpenArc) {
    drawOpenArc(e, span);
    return;
  }
  appendArcPath(d, e, span);
  std::string &element = startElement("<path");
  // The path data can still grow here because it is copied into the element only below. A chord
  // needs no extra point, as Z draws the straight line from the arc's end to its start; for a pie
  // centred at 5,5 the path ends in L5 5Z.
  if (closeType == DRV_CLOSE_PIE) {  // a pie: back through the centre
    d += 'L';
    appendNumber(d, e.centre.x);
    d += ' ';
    appendNumber(d, e.centre.y);
  }
  d += 'Z';
  appendAttribute(element, "d", d);
  finishArea(element);
  // The arc is sampled only for a cropped page, the one case that uses the points. A pie adds its
  // centre, which can lie outside the box of the arc alone.
  if (page_.crop) {
    std::vector<Vec> outline = arcPoints(e, span, 64);
    if (closeType == DRV_CLOSE_PIE) outline.push_back(e.centre);
    extendByArea(outline, true);
  }
}

void Picture::drawOpenArc(const ConjugateEllipse &e, ArcSpan span) {
  // The span to draw comes back in arc.drawn and can differ from the one passed in; path and
  // extent both use it, so they agree.
  const picture::OpenArc arc = picture::openArc(state_, frame(), e, span);
  std::string &d = startPath();
  appendArcPath(d, e, arc.drawn);
  strokeLine(d);
  if (arc.arrowed) appendArrowheads(*arc.arrowed);
  if (page_.crop) extendByLine(arcPoints(e, arc.drawn, arc.samples), arc.arrowed);
}

// Does nothing unless the page is cropped, so the page settings must be in place before the first
// element: earlier shapes would be missing from the extent.
void Picture::extendByArea(std::span<const Vec> outline, bool closed) {
  if (page_.crop) picture::extendByArea(drawn_, state_, frame(), outline, closed);
}

void Picture::extendByBox(Vec first, Vec second) {
  if (page_.crop) picture::extendByBox(drawn_, state_, frame(), first, second);
}

void Picture::circularArc(Point centre, Point start, Point end, uint32_t radius, int closeType) {
  drawArc(picture::circleOf(vec(centre), radius), vec(start), vec(end), closeType);
}

void Picture::ellipticalArc(Point centre, Point first, Point second, Point start, Point end, int closeType) {
  drawArc(picture::ellipseOf(vec(centre), vec(first), vec(second)), vec(start), vec(end), closeType);
}

}  // namespace img::svg
