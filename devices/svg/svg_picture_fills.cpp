// Areas: their paint (solid, pattern and hatch fills) and their edges.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "devices/svg/svg_elements.h"
#include "devices/picture/looks.h"
#include "devices/picture/painting.h"
#include "devices/svg/svg_picture.h"

namespace img::svg {
namespace {

// The path data of a tile's set cells, a rectangle per run of them in a row.
std::string traceTile(const picture::PatternCells &cells, double cell) {
  // The multiples of the cell, each formatted once; a negative one differs only by its sign
  // (rounding is symmetric).
  std::vector<std::string> multiples;
  auto appendMultiple = [&](std::string &out, int count) {
    const auto magnitude = static_cast<size_t>(count < 0 ? -count : count);
    while (multiples.size() <= magnitude) {
      std::string text;
      appendNumber(text, static_cast<double>(multiples.size()) * cell);
      multiples.push_back(std::move(text));
    }
    const std::string &text = multiples[magnitude];
    if (count < 0 && text != "0") out += '-';
    out += text;
  };
  std::string d;
  cells.forEachRun([&](int x, int y, int run) {
    d += 'M';
    appendMultiple(d, x);
    d += ' ';
    appendMultiple(d, y);
    d += 'h';
    appendMultiple(d, run);
    d += 'v';
    appendMultiple(d, 1);
    d += 'h';
    appendMultiple(d, -run);
    d += 'z';
  });
  return d;
}

// Pattern definitions (without their ids) by what they are made of, kept for every picture
// the process writes: a batch of pictures fills with the same few patterns again and again.
// Only small ones are kept (a pattern table's entry can make a definition of a megabyte),
// so that what is kept stays under 4 MiB.
template <class Make>
std::string sharedDefinition(std::string key, const Make &make) {
  static constexpr size_t kMaxDefinitions = 256, kMaxKeptSize = 16 * 1024;
  static std::mutex mutex;
  static std::map<std::string, std::string, std::less<>> definitions;
  {
    const std::lock_guard lock(mutex);
    if (auto found = definitions.find(key); found != definitions.end()) return found->second;
  }
  std::string definition = make();
  if (definition.size() + key.size() > kMaxKeptSize) return definition;
  const std::lock_guard lock(mutex);
  if (definitions.size() >= kMaxDefinitions) definitions.clear();
  definitions.emplace(std::move(key), definition);
  return definition;
}

template <typename T>
void appendBytes(std::string &key, const T &value) {
  key.append(reinterpret_cast<const char *>(&value), sizeof value);
}

}  // namespace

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
  appendAttribute(content, "fill", color(state_.fill.auxiliaryColor));
  content += "/>";
}

Picture::PaintKey Picture::paintKey(char kind, int index, Rgb foreground) const {
  auto packed = [](Rgb c) { return uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue; };
  const Rgb auxiliary = color(state_.fill.auxiliaryColor);
  const int64_t background = state_.fill.transparent ? -1 : int64_t{packed(auxiliary)};
  const Frame frame = this->frame();
  return {kind, index, packed(foreground), background, frame.span(), frame.xSign(), frame.ySign()};
}

const std::string &Picture::patternFill(int index, Rgb foreground) {
  const PaintKey key = paintKey('p', index, foreground);
  if (auto known = paintUrls_.find(key); known != paintUrls_.end()) return known->second;
  const picture::PatternCells cells = picture::patternCells(state_, index);
  const double cell = picture::tileCell(frame());
  // Everything the definition is made of: the cells, their size, the page's directions, the
  // background and the foreground.
  std::string made(1, 'p');
  appendBytes(made, cells.columns);
  appendBytes(made, cells.rows);
  appendBytes(made, cell);
  appendBytes(made, std::get<3>(key));
  appendBytes(made, std::get<2>(key));
  appendBytes(made, frame().xSign());
  appendBytes(made, frame().ySign());
  made.append(reinterpret_cast<const char *>(cells.bytes.data()), cells.bytes.size());
  std::string definition = sharedDefinition(std::move(made), [&] {
    const double width = cell * cells.columns, height = cell * cells.rows;
    std::string content = "pattern patternUnits=\"userSpaceOnUse\"";
    appendAttribute(content, "width", width);
    appendAttribute(content, "height", height);
    if (std::string transform = patternTransform(); !transform.empty())
      appendAttribute(content, "patternTransform", transform);
    content += '>';
    appendPatternBackground(content, width, height);
    const std::string d = traceTile(cells, cell);
    if (!d.empty()) {
      content += "<path";
      appendAttribute(content, "d", d);
      appendAttribute(content, "fill", foreground);
      content += "/>";
    }
    content += "</pattern>";
    return '<' + content;
  });
  return rememberPaint(key, define("p", std::move(definition)));
}

const std::string &Picture::rememberPaint(const PaintKey &key, const std::string &id) {
  // Keys that differ only where the definition does not (index, span) share one id, so the
  // paints are bounded on their own and not only through the definitions.
  if (paintUrls_.size() >= kMaxRememberedDefinitions) paintUrls_.clear();
  return paintUrls_.emplace(key, "url(#" + id + ')').first->second;
}

const std::string &Picture::hatchFill(int index, Rgb foreground) {
  const PaintKey key = paintKey('h', index, foreground);
  if (auto known = paintUrls_.find(key); known != paintUrls_.end()) return known->second;
  const picture::HatchLook look = picture::hatchLook(index);
  const double spacing = picture::hatchSpacing(frame(), look.spacing), stroke = hairline();
  // Everything the definition is made of: the look, its spacing and stroke, the page's
  // directions, the background and the foreground.
  std::string made(1, 'h');
  appendBytes(made, look.angle);
  appendBytes(made, look.crossed);
  appendBytes(made, spacing);
  appendBytes(made, stroke);
  appendBytes(made, std::get<3>(key));
  appendBytes(made, std::get<2>(key));
  appendBytes(made, frame().xSign());
  appendBytes(made, frame().ySign());
  std::string definition = sharedDefinition(std::move(made), [&] {
    std::string content = "<pattern patternUnits=\"userSpaceOnUse\"";
    appendAttribute(content, "width", spacing);
    appendAttribute(content, "height", spacing);
    std::string transform = patternTransform();
    if (look.angle != 0) {
      if (!transform.empty()) transform += ' ';
      transform += "rotate(";
      appendNumber(transform, -look.angle);  // the page's y runs downward
      transform += ')';
    }
    if (!transform.empty()) appendAttribute(content, "patternTransform", transform);
    content += '>';
    appendPatternBackground(content, spacing, spacing);
    std::string d = "M0 ";
    appendNumber(d, spacing / 2);
    d += 'H';
    appendNumber(d, spacing);
    if (look.crossed) {
      d += 'M';
      appendNumber(d, spacing / 2);
      d += " 0V";
      appendNumber(d, spacing);
    }
    content += "<path";
    appendAttribute(content, "d", d);
    appendAttribute(content, "stroke", foreground);
    appendAttribute(content, "stroke-width", stroke);
    content += "/></pattern>";
    return content;
  });
  return rememberPaint(key, define("h", std::move(definition)));
}

void Picture::appendFillPaint(std::string &out) {
  const devices::FillAttributes &fill = state_.fill;
  switch (picture::areaLook(state_).paint) {
    case picture::AreaPaint::Solid: return appendAttribute(out, "fill", color(fill.color));
    case picture::AreaPaint::Pattern: return appendAttribute(out, "fill", patternFill(fill.pattern, color(fill.color)));
    case picture::AreaPaint::Hatch: return appendAttribute(out, "fill", hatchFill(fill.hatch, color(fill.color)));
    case picture::AreaPaint::None: break;
  }
  out += " fill=\"none\"";
}

void Picture::finishArea(std::string &element) {
  appendFillPaint(element);
  const devices::EdgeAttributes &edge = state_.edge;
  if (edge.visible)
    appendStroke(element, edge.color, edge.width, edge.type);
  else if (picture::areaLook(state_).outlineInFillColor)
    appendStroke(element, state_.fill.color, 0, DRV_LINE_SOLID);
  element += "/>\n";
  emit(element);
}

}  // namespace img::svg
