#include "devices/svg/svg_picture.h"

#include <algorithm>
#include <cmath>

#include "devices/svg/svg_fonts.h"
#include "devices/svg/svg_looks.h"

namespace img::svg {
namespace {

// The colours in force before the picture sets its own.
constexpr Rgb kDefaultColors[16] = {
    {255, 255, 255}, {0, 0, 0},     {255, 0, 0},   {0, 255, 0},     {0, 0, 255},   {0, 255, 255},
    {255, 255, 0},   {255, 0, 255}, {170, 170, 170}, {85, 85, 85},  {127, 0, 0},   {0, 127, 0},
    {0, 0, 127},     {0, 127, 127}, {127, 127, 0}, {127, 0, 127},
};

// Text metrics, in font sizes. The font size is the character height: GEM's heights measure
// the character cell, as its line spacing shows, more than the capitals.
constexpr double kFontSizePerHeight = 1.0;
constexpr double kCapHeight = 0.72;
constexpr double kTopLine = 0.8;
constexpr double kBottomLine = 0.22;
// A shadow's offset is given in 1/500 of the character height.
constexpr double kShadowOffsetUnit = 1.0 / 500;

Vec vec(Point p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
double length(Vec v) { return std::hypot(v.x, v.y); }

void appendAttribute(std::string &out, std::string_view name, double value) {
  out += ' ';
  out += name;
  out += "=\"";
  appendNumber(out, value);
  out += '"';
}

void appendAttribute(std::string &out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += value;
  out += '"';
}

void appendPoints(std::string &d, std::span<const Vec> points) {
  for (size_t i = 0; i < points.size(); ++i) {
    d += i == 0 ? 'M' : 'L';
    appendNumber(d, points[i].x);
    d += ' ';
    appendNumber(d, points[i].y);
  }
}

std::vector<Vec> vecs(std::span<const Point> points) {
  std::vector<Vec> out;
  out.reserve(points.size());
  for (Point p : points) out.push_back(vec(p));
  return out;
}

// A parameter of lineEndStyle, kept within sizes that draw sensibly.
double endParameter(double value) {
  if (!std::isfinite(value) || value <= 0) return 1;
  return std::clamp(value, 0.1, 10.0);
}

const char *capOf(int kind) {
  switch (kind) {
    case kEndRound: return "round";
    case kEndProjecting: return "square";
    default: return "butt";
  }
}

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
  for (size_t i = 0; i < colors.size(); ++i) {
    long index = static_cast<long>(first) + static_cast<long>(i);
    if (index < 0) continue;
    if (static_cast<size_t>(index) >= kMaxColors) break;
    if (static_cast<size_t>(index) >= colors_.size()) colors_.resize(static_cast<size_t>(index) + 1);
    colors_[static_cast<size_t>(index)] = colors[i];
  }
}

void Picture::setPattern(int index, int columns, int rows, std::span<const uint8_t> rowBytes) {
  if (columns < 1 || rows < 1 || columns > kMaxPatternSide || rows > kMaxPatternSide) return;
  size_t size = static_cast<size_t>(rows) * static_cast<size_t>((columns + 7) / 8);
  if (rowBytes.size() < size) return;
  patterns_[index] = Bitmap{columns, rows, {rowBytes.begin(), rowBytes.begin() + static_cast<long>(size)}};
}

Rgb Picture::color(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= colors_.size()) return {0, 0, 0};
  return colors_[static_cast<size_t>(index)];
}

double Picture::lineWidthOf(int width) const { return std::max(static_cast<double>(width), hairline()); }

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

std::string Picture::patternTransform() const {
  if (frame_.xSign() == 1 && frame_.ySign() == 1) return {};
  return "scale(" + std::to_string(frame_.xSign()) + ' ' + std::to_string(frame_.ySign()) + ')';
}

std::string Picture::patternBackground() const {
  if (attributes_.transparent) return {};
  return "fill=\"" + colorText(color(attributes_.auxiliaryColor)) + '"';
}

std::string Picture::patternFill(int index, Rgb foreground) {
  Bitmap builtIn;
  const Bitmap *bitmap;
  if (auto entry = patterns_.find(index); entry != patterns_.end()) {
    bitmap = &entry->second;
  } else {
    const Bitmap8 &rows = builtInPattern(index);
    builtIn = Bitmap{8, 8, {rows.begin(), rows.end()}};
    bitmap = &builtIn;
  }
  // Cells are rounded to what the document writes, so that tiles and cells agree.
  double cell = std::max(std::round(patternCell() * 100) / 100, 0.01);
  double width = cell * bitmap->columns, height = cell * bitmap->rows;
  std::string content = "pattern patternUnits=\"userSpaceOnUse\"";
  appendAttribute(content, "width", width);
  appendAttribute(content, "height", height);
  if (std::string transform = patternTransform(); !transform.empty())
    appendAttribute(content, "patternTransform", transform);
  content += '>';
  if (std::string background = patternBackground(); !background.empty()) {
    content += "<rect";
    appendAttribute(content, "width", width);
    appendAttribute(content, "height", height);
    content += ' ' + background + "/>";
  }
  std::string d;
  for (int y = 0; y < bitmap->rows; ++y)
    for (int x = 0; x < bitmap->columns;) {
      if (!bitmap->cell(x, y)) {
        ++x;
        continue;
      }
      int run = 1;
      while (x + run < bitmap->columns && bitmap->cell(x + run, y)) ++run;
      d += 'M';
      appendNumber(d, x * cell);
      d += ' ';
      appendNumber(d, y * cell);
      d += 'h';
      appendNumber(d, run * cell);
      d += 'v';
      appendNumber(d, cell);
      d += 'h';
      appendNumber(d, -run * cell);
      d += 'z';
      x += run;
    }
  if (!d.empty()) {
    content += "<path";
    appendAttribute(content, "d", d);
    appendAttribute(content, "fill", colorText(foreground));
    content += "/>";
  }
  content += "</pattern>";
  return "url(#" + define("p", '<' + content) + ')';
}

std::string Picture::hatchFill(int index, Rgb foreground) {
  HatchLook look = hatchLook(index);
  double spacing = std::max(std::round(patternCell() * 8 * look.spacing * 100) / 100, 0.01);
  std::string content = "pattern patternUnits=\"userSpaceOnUse\"";
  appendAttribute(content, "width", spacing);
  appendAttribute(content, "height", spacing);
  std::string transform = patternTransform();
  if (look.angle != 0) {
    if (!transform.empty()) transform += ' ';
    transform += "rotate(" + number(-look.angle) + ')';  // the page's y runs downward
  }
  if (!transform.empty()) appendAttribute(content, "patternTransform", transform);
  content += '>';
  if (std::string background = patternBackground(); !background.empty()) {
    content += "<rect";
    appendAttribute(content, "width", spacing);
    appendAttribute(content, "height", spacing);
    content += ' ' + background + "/>";
  }
  std::string d = "M0 " + number(spacing / 2) + 'H' + number(spacing);
  if (look.crossed) d += 'M' + number(spacing / 2) + " 0V" + number(spacing);
  content += "<path";
  appendAttribute(content, "d", d);
  appendAttribute(content, "stroke", colorText(foreground));
  appendAttribute(content, "stroke-width", hairline());
  content += "/></pattern>";
  return "url(#" + define("h", '<' + content) + ')';
}

Picture::Fill Picture::fill() {
  const Attributes &a = attributes_;
  switch (a.interiorStyle) {
    case kSolid: return {colorText(color(a.fillColor))};
    case kPattern: return {patternFill(a.patternIndex, color(a.fillColor))};
    case kHatch: return {hatchFill(a.hatchIndex, color(a.fillColor))};
    case kEmpty: return {"none"};
    default: return {"none", true};  // hollow, and styles nobody defined
  }
}

void Picture::finishArea(std::string &element) {
  Fill paint = fill();
  appendAttribute(element, "fill", paint.paint);
  const Attributes &a = attributes_;
  if (a.edgeVisible)
    appendStroke(element, a.edgeColor, a.edgeWidth, a.edgeType);
  else if (paint.outlineInFillColor)
    appendStroke(element, a.fillColor, 0, 1);
  element += "/>\n";
  body_ += element;
}

std::string Picture::arrowMarker(const LineEnd &end, bool atStart, double width) {
  // An arrow's measure grows with the line but stays visible on the thinnest lines.
  double unit = std::max(3 * width, frame_.span() / 160);
  double length = endParameter(end.first) * unit;
  double half = endParameter(end.second) * 0.75 * unit;
  std::string content = "marker markerUnits=\"userSpaceOnUse\" orient=\"auto\"";
  appendAttribute(content, "markerWidth", length);
  appendAttribute(content, "markerHeight", 2 * half);
  appendAttribute(content, "refX", atStart ? 0.0 : length);
  appendAttribute(content, "refY", half);
  content += "><path";
  std::string d;
  if (atStart)  // the marker's x axis runs along the line, away from its start
    d = "M0 " + number(half) + 'L' + number(length) + " 0V" + number(2 * half) + 'z';
  else
    d = "M0 0L" + number(length) + ' ' + number(half) + "L0 " + number(2 * half) + 'z';
  appendAttribute(content, "d", d);
  appendAttribute(content, "fill", colorText(color(attributes_.lineColor)));
  content += "/></marker>";
  return define("a", '<' + content);
}

void Picture::appendLineEnds(std::string &element, std::vector<Vec> *points) {
  const Attributes &a = attributes_;
  double width = lineWidthOf(a.lineWidth);
  const LineEnd &start = a.lineStart, &end = a.lineEnd;
  // One path has one cap: ends that differ are drawn butt, a round end by a round marker.
  const char *cap = start.kind == end.kind ? capOf(start.kind) : "butt";
  if (std::string_view(cap) != "butt") {
    appendAttribute(element, "stroke-linecap", cap);
    if (std::string_view(cap) == "round") appendAttribute(element, "stroke-linejoin", "round");
  }
  auto endMarker = [&](const LineEnd &which, bool atStart) -> std::string {
    if (which.kind == kEndArrow) {
      std::string id = arrowMarker(which, atStart, width);
      // The line stops inside the arrow, so that its end does not show past the tip.
      double arrowLength = endParameter(which.first) * std::max(3 * width, frame_.span() / 160);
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

void Picture::polygon(std::span<const Point> points) {
  if (points.empty()) return;
  std::string d;
  appendPoints(d, vecs(points));
  d += 'Z';
  std::string element = "<path";
  appendAttribute(element, "d", d);
  element += " fill-rule=\"evenodd\"";
  finishArea(element);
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
  if (markerShapeIsFilled(shape)) {
    appendAttribute(element, "fill", paint);
  } else {
    element += " fill=\"none\"";
    appendAttribute(element, "stroke", paint);
    appendAttribute(element, "stroke-width", std::max(hairline(), size / 12));
  }
  element += "/>\n";
  body_ += element;
}

void Picture::rectangle(Point first, Point second) {
  std::string element = "<rect";
  appendAttribute(element, "x", std::min(first.x, second.x));
  appendAttribute(element, "y", std::min(first.y, second.y));
  appendAttribute(element, "width", std::abs(static_cast<double>(first.x) - second.x));
  appendAttribute(element, "height", std::abs(static_cast<double>(first.y) - second.y));
  finishArea(element);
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
}

void Picture::circle(Point centre, uint32_t radius) {
  std::string element = "<circle";
  appendAttribute(element, "cx", centre.x);
  appendAttribute(element, "cy", centre.y);
  appendAttribute(element, "r", radius);
  finishArea(element);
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
}

void Picture::drawArc(const ConjugateEllipse &e, Vec start, Vec end, int closeType) {
  if (e.degenerate()) return;  // no arc to follow
  std::string d;
  appendArcPath(d, e, start, end);
  std::string element = "<path";
  if (closeType < 0) {
    std::string ends;
    appendLineEnds(ends, nullptr);
    appendAttribute(element, "d", d);
    element += " fill=\"none\"";
    appendStroke(element, attributes_.lineColor, attributes_.lineWidth, attributes_.lineType);
    element += ends + "/>\n";
    body_ += element;
    return;
  }
  if (closeType == 0) {  // a pie: back through the centre
    d += 'L';
    appendNumber(d, e.centre.x);
    d += ' ';
    appendNumber(d, e.centre.y);
  }
  d += 'Z';
  appendAttribute(element, "d", d);
  finishArea(element);
}

void Picture::circularArc(Point centre, Point start, Point end, uint32_t radius, int closeType) {
  double r = radius;
  drawArc({vec(centre), {r, 0}, {0, r}}, vec(start), vec(end), closeType);
}

void Picture::ellipticalArc(Point centre, Point first, Point second, Point start, Point end, int closeType) {
  drawArc({vec(centre), vec(first) - vec(centre), vec(second) - vec(centre)}, vec(start), vec(end), closeType);
}

void Picture::text(Point position, std::string_view chars) { drawText(position, chars, 0); }

void Picture::restrictedText(Point extent, Point position, std::string_view chars) {
  drawText(position, chars, std::abs(static_cast<double>(extent.x)));
}

void Picture::drawText(Point position, std::string_view chars, double fitWidth) {
  if (chars.empty()) return;
  const Attributes &a = attributes_;
  double height = a.characterHeight > 0 ? a.characterHeight : frame_.span() / 50;
  double fontSize = height * kFontSizePerHeight;
  // The text's own frame: x along the base vector, y (downward) against the up vector.
  Vec base = vec(a.base), up = vec(a.up);
  if (length(base) == 0) base = {1, 0};
  if (length(up) == 0) up = {-base.y, base.x};
  base = base * (1 / length(base));
  up = up * (1 / length(up));
  auto matrix = [&](Vec at) {
    std::string m = "matrix(";
    for (double v : {base.x, base.y, -up.x, -up.y}) {
      appendNumber(m, v, 6);
      m += ' ';
    }
    appendNumber(m, at.x);
    m += ' ';
    appendNumber(m, at.y);
    return m + ')';
  };
  double baseline = 0;
  switch (a.verticalAlignment) {
    case 1: baseline = kTopLine * fontSize; break;
    case 2: baseline = kCapHeight * fontSize; break;
    case 3: baseline = kCapHeight / 2 * fontSize; break;
    case 5: baseline = -kBottomLine * fontSize; break;
    default: break;  // 4 and normal: the baseline
  }
  const std::string &fontName = a.textFont >= 1 && static_cast<size_t>(a.textFont) <= fonts_.size()
                                    ? fonts_[static_cast<size_t>(a.textFont) - 1]
                                    : (fonts_.empty() ? std::string("Swiss:Helvetica") : fonts_[0]);
  CssFont font = cssFont(fontName);

  std::string shared;  // what the shadow and the text have in common
  if (baseline != 0) appendAttribute(shared, "y", baseline);
  appendAttribute(shared, "font-family", font.family);
  appendAttribute(shared, "font-size", fontSize);
  if (font.weight != 400) appendAttribute(shared, "font-weight", font.weight == 700 ? "bold" : std::to_string(font.weight));
  if (font.italic) appendAttribute(shared, "font-style", "italic");
  if (a.horizontalAlignment == 2) appendAttribute(shared, "text-anchor", "middle");
  if (a.horizontalAlignment == 3) appendAttribute(shared, "text-anchor", "end");
  if (fitWidth > 0) {
    appendAttribute(shared, "textLength", fitWidth);
    shared += " lengthAdjust=\"spacingAndGlyphs\"";
  }
  if (a.outline.on) {
    appendAttribute(shared, "stroke", colorText(color(a.outline.color)));
    appendAttribute(shared, "stroke-width", fontSize / 24);
  }
  shared += " xml:space=\"preserve\"";
  std::string content;
  appendCodePage1004(content, chars);

  Vec at = vec(position);
  // Outlined letters are hollow; a shadow stays solid.
  std::string letterFill = a.outline.on ? std::string("none") : colorText(color(a.textColor));
  if (a.shadow.on) {
    double unit = height * kShadowOffsetUnit;
    Vec offset = base * (a.shadowOffset.x * unit) + up * (-a.shadowOffset.y * unit);
    body_ += "<text";
    appendAttribute(body_, "transform", matrix(at + offset));
    body_ += shared;
    appendAttribute(body_, "fill", colorText(color(a.shadow.color)));
    body_ += '>' + content + "</text>\n";
  }
  std::string underlineFill = colorText(color(a.underline.color));
  if (a.underline.on && underlineFill != letterFill) {
    // A decoration takes the paint of its text: the underlined copy in the underline's
    // colour goes first, the letters in theirs on top of it.
    body_ += "<text";
    appendAttribute(body_, "transform", matrix(at));
    body_ += shared;
    appendAttribute(body_, "fill", underlineFill);
    body_ += " text-decoration=\"underline\">" + content + "</text>\n";
  }
  body_ += "<text";
  appendAttribute(body_, "transform", matrix(at));
  body_ += shared;
  appendAttribute(body_, "fill", letterFill);
  if (a.underline.on && underlineFill == letterFill) body_ += " text-decoration=\"underline\"";
  body_ += '>' + content + "</text>\n";
}

std::string Picture::document() const {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"";
  double width = frame_.width(), height = frame_.height();
  if (physical_) {
    appendAttribute(out, "width", number(width * millimetresPerUnit_) + "mm");
    appendAttribute(out, "height", number(height * millimetresPerUnit_) + "mm");
  } else {
    appendAttribute(out, "width", width);
    appendAttribute(out, "height", height);
  }
  appendAttribute(out, "viewBox", "0 0 " + number(width) + ' ' + number(height));
  out += ">\n";
  if (!name_.empty()) {
    out += "<title>";
    appendCodePage1004(out, name_);
    out += "</title>\n";
  }
  if (!definitions_.empty()) out += "<defs>\n" + definitions_ + "</defs>\n";
  out += "<rect";
  appendAttribute(out, "width", width);
  appendAttribute(out, "height", height);
  appendAttribute(out, "fill", colorText(background_));
  out += "/>\n";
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
