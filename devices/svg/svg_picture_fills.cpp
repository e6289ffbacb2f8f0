// Areas: their paint (solid, pattern and hatch fills) and their edges.
#include <algorithm>
#include <cmath>

#include "devices/svg/svg_elements.h"
#include "devices/picture/looks.h"
#include "devices/picture/painting.h"
#include "devices/svg/svg_picture.h"

namespace img::svg {

std::string Picture::patternTransform() const {
  const Frame frame = this->frame();
  if (frame.xSign() == 1 && frame.ySign() == 1) return {};
  return "scale(" + std::to_string(frame.xSign()) + ' ' + std::to_string(frame.ySign()) + ')';
}

void Picture::appendPatternBackground(std::string &content, double width, double height) const {
  if (state_.fill.transparent) return;
  content += "<rect";
  appendAttribute(content, "width", width);
  appendAttribute(content, "height", height);
  appendAttribute(content, "fill", colorText(color(state_.fill.auxiliaryColor)));
  content += "/>";
}

Picture::PaintKey Picture::paintKey(char kind, int index, Rgb foreground) const {
  auto packed = [](Rgb c) { return uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue; };
  const Rgb auxiliary = color(state_.fill.auxiliaryColor);
  const int64_t background = state_.fill.transparent ? -1 : int64_t{packed(auxiliary)};
  const Frame frame = this->frame();
  return {kind, index, packed(foreground), background, frame.span(), frame.xSign(), frame.ySign()};
}

std::string Picture::patternFill(int index, Rgb foreground) {
  const PaintKey key = paintKey('p', index, foreground);
  if (auto known = paintUrls_.find(key); known != paintUrls_.end()) return known->second;
  const picture::PatternCells cells = picture::patternCells(state_, index);
  const double cell = picture::tileCell(frame());
  const double width = cell * cells.columns, height = cell * cells.rows;
  std::string content = "pattern patternUnits=\"userSpaceOnUse\"";
  appendAttribute(content, "width", width);
  appendAttribute(content, "height", height);
  if (std::string transform = patternTransform(); !transform.empty())
    appendAttribute(content, "patternTransform", transform);
  content += '>';
  appendPatternBackground(content, width, height);
  std::string d;
  cells.forEachRun([&](int x, int y, int run) {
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
  });
  if (!d.empty()) {
    content += "<path";
    appendAttribute(content, "d", d);
    appendAttribute(content, "fill", colorText(foreground));
    content += "/>";
  }
  content += "</pattern>";
  return paintUrls_.emplace(key, "url(#" + define("p", '<' + content) + ')').first->second;
}

std::string Picture::hatchFill(int index, Rgb foreground) {
  const PaintKey key = paintKey('h', index, foreground);
  if (auto known = paintUrls_.find(key); known != paintUrls_.end()) return known->second;
  const picture::HatchLook look = picture::hatchLook(index);
  const double spacing = picture::hatchSpacing(frame(), look.spacing);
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
  appendPatternBackground(content, spacing, spacing);
  std::string d = "M0 " + number(spacing / 2) + 'H' + number(spacing);
  if (look.crossed) d += 'M' + number(spacing / 2) + " 0V" + number(spacing);
  content += "<path";
  appendAttribute(content, "d", d);
  appendAttribute(content, "stroke", colorText(foreground));
  appendAttribute(content, "stroke-width", hairline());
  content += "/></pattern>";
  return paintUrls_.emplace(key, "url(#" + define("h", '<' + content) + ')').first->second;
}

std::string Picture::fillPaint() {
  const devices::FillAttributes &fill = state_.fill;
  switch (picture::areaLook(state_).paint) {
    case picture::AreaPaint::Solid: return colorText(color(fill.color));
    case picture::AreaPaint::Pattern: return patternFill(fill.pattern, color(fill.color));
    case picture::AreaPaint::Hatch: return hatchFill(fill.hatch, color(fill.color));
    case picture::AreaPaint::None: break;
  }
  return "none";
}

void Picture::finishArea(std::string &element) {
  appendAttribute(element, "fill", fillPaint());
  const devices::EdgeAttributes &edge = state_.edge;
  if (edge.visible)
    appendStroke(element, edge.color, edge.width, edge.type);
  else if (picture::areaLook(state_).outlineInFillColor)
    appendStroke(element, state_.fill.color, 0, DRV_LINE_SOLID);
  element += "/>\n";
  emit(element);
}

}  // namespace img::svg
