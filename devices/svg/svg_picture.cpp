#include "devices/svg/svg_picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "devices/svg/svg_elements.h"

using img::picture::Cap;
using img::picture::Join;

namespace img::svg {

std::string Picture::define(std::string_view prefix, std::string content) {
  // `content` is the definition without its id, starting with its element name.
  if (auto found = definitionIds_.find(content); found != definitionIds_.end()) return found->second;
  std::string id = std::string(prefix) + std::to_string(++definitionCount_);
  size_t nameEnd = content.find(' ');
  std::string element = content;
  element.insert(nameEnd, " id=\"" + id + "\"");
  definitions_ += element;
  definitions_ += '\n';
  definitionIds_.emplace(std::move(content), id);
  return id;
}

void Picture::polygon(std::span<const Point> points) {
  if (points.empty()) return;
  std::string d;
  const std::vector<Vec> outline = vecs(points);
  appendPoints(d, outline);
  d += 'Z';
  std::string element = "<path";
  appendAttribute(element, "d", d);
  element += " fill-rule=\"evenodd\"";
  finishArea(element);
  extendByArea(outline, true);
}

void Picture::rectangle(Point first, Point second) {
  std::string element = "<rect";
  appendAttribute(element, "x", std::min(first.x, second.x));
  appendAttribute(element, "y", std::min(first.y, second.y));
  appendAttribute(element, "width", std::abs(static_cast<double>(first.x) - second.x));
  appendAttribute(element, "height", std::abs(static_cast<double>(first.y) - second.y));
  finishArea(element);
  extendByBox(vec(first), vec(second));
}

void Picture::roundedRectangle(Point first, Point second, Point radii) {
  double width = std::abs(static_cast<double>(first.x) - second.x);
  double height = std::abs(static_cast<double>(first.y) - second.y);
  std::string element = "<rect";
  appendAttribute(element, "x", std::min(first.x, second.x));
  appendAttribute(element, "y", std::min(first.y, second.y));
  appendAttribute(element, "width", width);
  appendAttribute(element, "height", height);
  appendAttribute(element, "rx", std::min(std::abs(static_cast<double>(radii.x)), width / 2));
  appendAttribute(element, "ry", std::min(std::abs(static_cast<double>(radii.y)), height / 2));
  finishArea(element);
  extendByBox(vec(first), vec(second));
}

void Picture::circle(Point centre, uint32_t radius) {
  std::string element = "<circle";
  appendAttribute(element, "cx", centre.x);
  appendAttribute(element, "cy", centre.y);
  appendAttribute(element, "r", radius);
  finishArea(element);
  const double r = radius;
  extendByBox(vec(centre) - Vec{r, r}, vec(centre) + Vec{r, r});
}

void Picture::ellipse(Point centre, Point first, Point second) {
  ConjugateEllipse e{vec(centre), vec(first) - vec(centre), vec(second) - vec(centre)};
  if (e.degenerate()) {  // flat: its two diameters as lines
    std::string d;
    appendPoints(d, std::vector<Vec>{e.centre - e.a, e.centre + e.a});
    appendPoints(d, std::vector<Vec>{e.centre - e.b, e.centre + e.b});
    std::string element = "<path";
    appendAttribute(element, "d", d);
    finishArea(element);
    extendByArea(std::vector<Vec>{e.centre - e.a, e.centre + e.a, e.centre - e.b, e.centre + e.b}, false);
    return;
  }
  auto axes = e.axes();
  std::string element = "<ellipse";
  appendAttribute(element, "cx", centre.x);
  appendAttribute(element, "cy", centre.y);
  appendAttribute(element, "rx", axes.rx);
  appendAttribute(element, "ry", axes.ry);
  if (std::string angle = number(axes.angle); angle != "0")
    appendAttribute(element, "transform", "rotate(" + angle + ' ' + std::to_string(centre.x) + ' ' +
                                              std::to_string(centre.y) + ')');
  finishArea(element);
  // The box of the turned ellipse: the farthest points of A cos t + B sin t along each axis.
  const Vec reach{std::hypot(e.a.x, e.b.x), std::hypot(e.a.y, e.b.y)};
  extendByBox(e.centre - reach, e.centre + reach);
}

void Picture::drawArc(const ConjugateEllipse &e, Vec start, Vec end, int closeType) {
  if (e.degenerate()) return;  // no arc to follow
  const ArcSpan span = arcSpan(e, start, end);
  std::string d;
  if (closeType == kOpenArc) {
    drawOpenArc(e, span);
    return;
  }
  appendArcPath(d, e, span);
  std::string element = "<path";
  if (closeType == DRV_CLOSE_PIE) {  // a pie: back through the centre
    d += 'L';
    appendNumber(d, e.centre.x);
    d += ' ';
    appendNumber(d, e.centre.y);
  }
  d += 'Z';
  appendAttribute(element, "d", d);
  finishArea(element);
  if (page_.crop) {
    std::vector<Vec> outline = arcPoints(e, span, 64);
    if (closeType == DRV_CLOSE_PIE) outline.push_back(e.centre);
    extendByArea(outline, true);
  }
}

void Picture::drawOpenArc(const ConjugateEllipse &e, ArcSpan span) {
  // Arrowheads follow the arc as a fine polyline; the arc itself is cut back by the lengths
  // the heads took, measured along that polyline.
  constexpr int kSamplesPerTurn = 256;
  const int count = std::max(16, static_cast<int>(std::ceil(span.sweep / (2 * std::numbers::pi) * kSamplesPerTurn)));
  std::vector<Vec> samples;
  std::optional<ArrowedLine> arrowed;
  const bool arrows = picture::hasArrows(state_);
  if (arrows || page_.crop) {
    samples.reserve(static_cast<size_t>(count) + 1);
    for (int i = 0; i <= count; ++i) samples.push_back(e.at(span.t0 + span.sweep * i / count));
  }
  if (arrows) arrowed = picture::arrowedLine(state_, frame(), samples);
  ArcSpan drawn = span;
  if (arrowed) {
    // The parameter at `distance` along the samples from sample `from` stepping by `step`.
    auto parameterAt = [&](double distance, int from, int step) {
      double walked = 0;
      for (int i = from; i + step >= 0 && i + step <= count; i += step) {
        const double segment = length(samples[static_cast<size_t>(i + step)] - samples[static_cast<size_t>(i)]);
        if (walked + segment > distance) return (i + step * (distance - walked) / segment) / count;
        walked += segment;
      }
      return static_cast<double>(from) / count;
    };
    const double first = parameterAt(arrowed->startCut, 0, 1), last = parameterAt(arrowed->endCut, count, -1);
    drawn = {span.t0 + span.sweep * first, span.sweep * (last - first)};
  }
  std::string d;
  appendArcPath(d, e, drawn);
  strokeLine(d);
  if (arrowed) appendArrowheads(*arrowed);
  if (page_.crop) {
    extendByLine(arcPoints(e, drawn, count), arrowed);
  }
}

void Picture::extendByArea(std::span<const Vec> outline, bool closed) {
  if (page_.crop) drawn_.addStroke(outline, closed, picture::areaStrokeWidth(state_, frame()), Cap::Butt, Join::Miter);
}

void Picture::extendByBox(Vec first, Vec second) {
  if (!page_.crop) return;
  const double half = picture::areaStrokeWidth(state_, frame()) / 2;  // square corners: the stroke reaches half its width out
  drawn_.add({std::min(first.x, second.x) - half, std::min(first.y, second.y) - half});
  drawn_.add({std::max(first.x, second.x) + half, std::max(first.y, second.y) + half});
}

void Picture::circularArc(Point centre, Point start, Point end, uint32_t radius, int closeType) {
  double r = radius;
  drawArc({vec(centre), {r, 0}, {0, r}}, vec(start), vec(end), closeType);
}

void Picture::ellipticalArc(Point centre, Point first, Point second, Point start, Point end, int closeType) {
  drawArc({vec(centre), vec(first) - vec(centre), vec(second) - vec(centre)}, vec(start), vec(end), closeType);
}

Picture::PageBox Picture::pageBox() const {
  const Frame frame = this->frame();
  if (!page_.crop || drawn_.empty()) return {0, 0, frame.width(), frame.height()};
  // The drawn box on the page, widened to whole units.
  const double xa = frame.pageX(drawn_.min().x), xb = frame.pageX(drawn_.max().x);
  const double ya = frame.pageY(drawn_.min().y), yb = frame.pageY(drawn_.max().y);
  const double x = std::floor(std::min(xa, xb)), y = std::floor(std::min(ya, yb));
  return {x, y, std::max(std::ceil(std::max(xa, xb)) - x, 1.0), std::max(std::ceil(std::max(ya, yb)) - y, 1.0)};
}

std::string Picture::document() const {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
  const PageBox page = pageBox();
  const double width = page.width, height = page.height;
  // Mode 1 gives the page its physical size; other modes leave it in user units.
  const double factor = state_.scalingFactor;
  const bool physical = state_.scalingMode == 1 && std::isfinite(factor) && factor > 0 && factor < 1e4;
  const double millimetresPerUnit = physical ? factor : 1;
  // A physical size that would round to nothing gives way to user units.
  double widthMm = width * millimetresPerUnit, heightMm = height * millimetresPerUnit;
  if (physical && widthMm >= 0.01 && heightMm >= 0.01) {
    appendAttribute(out, "width", number(widthMm) + "mm");
    appendAttribute(out, "height", number(heightMm) + "mm");
  } else {
    appendAttribute(out, "width", width);
    appendAttribute(out, "height", height);
  }
  appendAttribute(out, "viewBox", number(page.x) + ' ' + number(page.y) + ' ' + number(width) + ' ' + number(height));
  out += ">\n";
  if (!state_.pictureName.empty()) {
    out += "<title>";
    appendCodePage1004(out, state_.pictureName);
    out += "</title>\n";
  }
  if (!definitions_.empty()) out += "<defs>\n" + definitions_ + "</defs>\n";
  if (page_.background) {
    out += "<rect";
    if (page.x != 0) appendAttribute(out, "x", page.x);
    if (page.y != 0) appendAttribute(out, "y", page.y);
    appendAttribute(out, "width", width);
    appendAttribute(out, "height", height);
    appendAttribute(out, "fill", colorText(state_.background));
    out += "/>\n";
  }
  if (const Frame frame = this->frame(); frame.isIdentity()) {
    out += body_;
  } else {
    out += "<g";
    appendAttribute(out, "transform", frameTransform(frame));
    out += ">\n" + body_ + "</g>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace img::svg
