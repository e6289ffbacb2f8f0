#include "devices/svg/svg_picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "devices/svg/svg_elements.h"

namespace img::svg {
namespace {

// The colours in force before the picture sets its own.
constexpr Rgb kDefaultColors[16] = {
    {255, 255, 255}, {0, 0, 0},     {255, 0, 0},   {0, 255, 0},     {0, 0, 255},   {0, 255, 255},
    {255, 255, 0},   {255, 0, 255}, {170, 170, 170}, {85, 85, 85},  {127, 0, 0},   {0, 127, 0},
    {0, 0, 127},     {0, 127, 127}, {127, 127, 0}, {127, 0, 127},
};

}  // namespace

Picture::Picture() : colors_(std::begin(kDefaultColors), std::end(kDefaultColors)) {}

bool Picture::Bitmap::cell(int x, int y) const {
  size_t stride = static_cast<size_t>(columns + 7) / 8;
  return bytes[static_cast<size_t>(y) * stride + static_cast<size_t>(x) / 8] & (0x80 >> (x % 8));
}

void Picture::setExtent(Point first, Point second) { frame_ = {first.x, first.y, second.x, second.y}; }

void Picture::setScaling(int mode, double millimetresPerUnit) {
  physical_ = mode == 1 && std::isfinite(millimetresPerUnit) && millimetresPerUnit > 0 &&
              millimetresPerUnit < 1e4;
  millimetresPerUnit_ = physical_ ? millimetresPerUnit : 1;
}

void Picture::setColors(int first, std::span<const Rgb> colors) {
  // Indices below 0 or from kMaxColors on are dropped; the table grows once to hold the rest.
  const long begin = std::max(0L, static_cast<long>(first));
  const long end = std::min(static_cast<long>(kMaxColors), static_cast<long>(first) + static_cast<long>(colors.size()));
  if (begin >= end) return;
  if (static_cast<size_t>(end) > colors_.size()) colors_.resize(static_cast<size_t>(end));
  for (long index = begin; index < end; ++index)
    colors_[static_cast<size_t>(index)] = colors[static_cast<size_t>(index - first)];
}

void Picture::setPattern(int index, int columns, int rows, std::span<const uint8_t> rowBytes) {
  if (columns < 1 || rows < 1 || columns > kMaxPatternSide || rows > kMaxPatternSide) return;
  size_t size = static_cast<size_t>(rows) * static_cast<size_t>((columns + 7) / 8);
  if (rowBytes.size() < size) return;
  patterns_[index] = Bitmap{columns, rows, {rowBytes.begin(), rowBytes.begin() + static_cast<long>(size)}};
  paintUrls_.clear();  // a paint made from the old bitmap no longer fits the index
}

Rgb Picture::color(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= colors_.size()) return {0, 0, 0};
  return colors_[static_cast<size_t>(index)];
}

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
  if (closeType < 0) {
    drawOpenArc(e, span);
    return;
  }
  appendArcPath(d, e, span);
  std::string element = "<path";
  if (closeType == 0) {  // a pie: back through the centre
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
    if (closeType == 0) outline.push_back(e.centre);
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
  const bool arrows = attributes_.lineStart.kind == kEndArrow || attributes_.lineEnd.kind == kEndArrow;
  if (arrows || page_.crop) {
    samples.reserve(static_cast<size_t>(count) + 1);
    for (int i = 0; i <= count; ++i) samples.push_back(e.at(span.t0 + span.sweep * i / count));
  }
  if (arrows) arrowed = arrowLineOf(samples);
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

double Picture::areaStrokeWidth() const {
  const Attributes &a = attributes_;
  if (a.edgeVisible) return lineWidthOf(a.edgeWidth);
  const bool outlined = a.interiorStyle != kSolid && a.interiorStyle != kPattern && a.interiorStyle != kHatch &&
                        a.interiorStyle != kEmpty;  // as fill() draws hollow areas
  return outlined ? lineWidthOf(0) : 0;
}

void Picture::extendByArea(std::span<const Vec> outline, bool closed) {
  if (page_.crop) drawn_.addStroke(outline, closed, areaStrokeWidth(), Cap::Butt, Join::Miter);
}

void Picture::extendByBox(Vec first, Vec second) {
  if (!page_.crop) return;
  const double half = areaStrokeWidth() / 2;  // square corners: the stroke reaches half its width out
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
  if (!page_.crop || drawn_.empty()) return {0, 0, frame_.width(), frame_.height()};
  // The drawn box on the page, widened to whole units.
  const double xa = frame_.pageX(drawn_.min().x), xb = frame_.pageX(drawn_.max().x);
  const double ya = frame_.pageY(drawn_.min().y), yb = frame_.pageY(drawn_.max().y);
  const double x = std::floor(std::min(xa, xb)), y = std::floor(std::min(ya, yb));
  return {x, y, std::max(std::ceil(std::max(xa, xb)) - x, 1.0), std::max(std::ceil(std::max(ya, yb)) - y, 1.0)};
}

std::string Picture::document() const {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
  const PageBox page = pageBox();
  const double width = page.width, height = page.height;
  // A physical size that would round to nothing gives way to user units.
  double widthMm = width * millimetresPerUnit_, heightMm = height * millimetresPerUnit_;
  if (physical_ && widthMm >= 0.01 && heightMm >= 0.01) {
    appendAttribute(out, "width", number(widthMm) + "mm");
    appendAttribute(out, "height", number(heightMm) + "mm");
  } else {
    appendAttribute(out, "width", width);
    appendAttribute(out, "height", height);
  }
  appendAttribute(out, "viewBox", number(page.x) + ' ' + number(page.y) + ' ' + number(width) + ' ' + number(height));
  out += ">\n";
  if (!name_.empty()) {
    out += "<title>";
    appendCodePage1004(out, name_);
    out += "</title>\n";
  }
  if (!definitions_.empty()) out += "<defs>\n" + definitions_ + "</defs>\n";
  if (page_.background) {
    out += "<rect";
    if (page.x != 0) appendAttribute(out, "x", page.x);
    if (page.y != 0) appendAttribute(out, "y", page.y);
    appendAttribute(out, "width", width);
    appendAttribute(out, "height", height);
    appendAttribute(out, "fill", colorText(background_));
    out += "/>\n";
  }
  if (frame_.isIdentity()) {
    out += body_;
  } else {
    out += "<g";
    appendAttribute(out, "transform", frame_.transform());
    out += ">\n" + body_ + "</g>\n";
  }
  out += "</svg>\n";
  return out;
}

}  // namespace img::svg
