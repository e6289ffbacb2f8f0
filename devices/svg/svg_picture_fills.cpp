// Areas: their paint (solid, pattern and hatch fills) and their edges.
#include <algorithm>
#include <cmath>

#include "devices/svg/svg_elements.h"
#include "devices/svg/svg_looks.h"
#include "devices/svg/svg_picture.h"

namespace img::svg {

// Mirrors a tile along each axis whose sign is -1. The result is empty when neither needs it, and
// callers then leave the attribute out.
std::string Picture::patternTransform() const {
  if (frame_.xSign() == 1 && frame_.ySign() == 1) return {};
  return "scale(" + std::to_string(frame_.xSign()) + ' ' + std::to_string(frame_.ySign()) + ')';
}

// Must be added before the tile's own marks, because SVG paints later elements over earlier ones.
void Picture::appendPatternBackground(std::string &content, double width, double height) const {
  if (attributes_.transparent) return;
  content += "<rect";
  appendAttribute(content, "width", width);
  appendAttribute(content, "height", height);
  appendAttribute(content, "fill", colorText(color(attributes_.auxiliaryColor)));
  content += "/>";
}

// The key has to hold whatever a tile's markup depends on, or a stale paint would be reused.
// Bitmap contents are not in it, which is why setPattern clears the table. Red packs to 0xFF0000;
// -1 for a transparent background cannot equal a packed colour.
Picture::PaintKey Picture::paintKey(char kind, int index, Rgb foreground) const {
  auto packed = [](Rgb c) { return uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue; };
  const Rgb auxiliary = color(attributes_.auxiliaryColor);
  const int64_t background = attributes_.transparent ? -1 : int64_t{packed(auxiliary)};
  return {kind, index, packed(foreground), background, frame_.span(), frame_.xSign(), frame_.ySign()};
}

std::string Picture::patternFill(int index, Rgb foreground) {
  const PaintKey key = paintKey('p', index, foreground);
  if (auto known = paintUrls_.find(key); known != paintUrls_.end()) return known->second;
  // Declared out here so that `bitmap` can still point to it after the branch below.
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
  // With a span of 1000 a cell is 1.953125, rounded to 1.95, and 8 columns make a tile 15.6 wide.
  // The 0.01 floor keeps a tiny extent from giving a tile of size zero, which SVG does not draw.
  double width = cell * bitmap->columns, height = cell * bitmap->rows;
  std::string content = "pattern patternUnits=\"userSpaceOnUse\"";
  appendAttribute(content, "width", width);
  appendAttribute(content, "height", height);
  if (std::string transform = patternTransform(); !transform.empty())
    appendAttribute(content, "patternTransform", transform);
  content += '>';
  appendPatternBackground(content, width, height);
  std::string d;
  for (int y = 0; y < bitmap->rows; ++y)
    for (int x = 0; x < bitmap->columns;) {
      if (!bitmap->cell(x, y)) {
        ++x;
        continue;
      }
      // Neighbouring set cells merge into one rectangle: a row of 0xCC gives two of width 2, at
      // columns 0 and 4, instead of four single cells.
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
  // A bitmap with no set cell leaves just the background, if there is one.
  if (!d.empty()) {
    content += "<path";
    appendAttribute(content, "d", d);
    appendAttribute(content, "fill", colorText(foreground));
    content += "/>";
  }
  content += "</pattern>";
  // Different keys may share an id: built-in patterns 1 and 17 are the same bitmap, so with equal
  // colours define() finds the same content.
  return paintUrls_.emplace(key, "url(#" + define("p", '<' + content) + ')').first->second;
}

std::string Picture::hatchFill(int index, Rgb foreground) {
  const PaintKey key = paintKey('h', index, foreground);
  if (auto known = paintUrls_.find(key); known != paintUrls_.end()) return known->second;
  HatchLook look = hatchLook(index);
  // A standard hatch repeats every 8 pattern cells. With a span of 512 that is 8 units, 16 for a
  // wide hatch and 4 for a dense one.
  double spacing = std::max(std::round(patternCell() * 8 * look.spacing * 100) / 100, 0.01);
  std::string content = "pattern patternUnits=\"userSpaceOnUse\"";
  appendAttribute(content, "width", spacing);
  appendAttribute(content, "height", spacing);
  std::string transform = patternTransform();
  // SVG applies the rightmost transform first, so the lines are turned before the tile is
  // mirrored.
  if (look.angle != 0) {
    if (!transform.empty()) transform += ' ';
    transform += "rotate(" + number(-look.angle) + ')';  // the page's y runs downward
  }
  if (!transform.empty()) appendAttribute(content, "patternTransform", transform);
  content += '>';
  appendPatternBackground(content, spacing, spacing);
  // The line runs edge to edge, so neighbouring tiles join into an unbroken one. Halfway across,
  // its stroke stays clear of the tile border, where it would be clipped.
  std::string d = "M0 " + number(spacing / 2) + 'H' + number(spacing);
  if (look.crossed) d += 'M' + number(spacing / 2) + " 0V" + number(spacing);
  content += "<path";
  appendAttribute(content, "d", d);
  appendAttribute(content, "stroke", colorText(foreground));
  appendAttribute(content, "stroke-width", hairline());
  content += "/></pattern>";
  return paintUrls_.emplace(key, "url(#" + define("h", '<' + content) + ')').first->second;
}

// Not const, since a pattern or hatch may add a definition. Hollow and empty both paint nothing
// inside, but hollow also asks finishArea for an outline.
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

// `element` must arrive with its start tag still open. A visible edge takes the place of the
// hollow outline, which is a solid line in the device's default width.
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

}  // namespace img::svg
