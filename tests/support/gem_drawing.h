// Writes GEM metafiles one drawing record at a time, each record kind by its name:
//
//   Drawing d(pictureHeader(1000, 1000, 100, false));   // 1000 units, 100 mm wide, y up
//   d.lineColour(kRed).lineWidth(10).polyline({{0, 0}, {1000, 1000}});
//   d.fill(1, 1, kBlue).circle(500, 500, 200);
//   std::string bytes = d.finish();                       // with the end record
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/gem_builder.h"

namespace img::test {

// GEM colour indices of the default colour table.
enum Colour : int16_t {
  kWhite = 0, kBlack, kRed, kGreen, kBlue, kCyan, kYellow, kMagenta,
  kLightGrey, kDarkGrey, kDarkRed, kDarkGreen, kNavy, kTeal, kOlive, kPurple
};

// A metafile being written, with one call per GEM record kind.
class Drawing {
 public:
  explicit Drawing(const GemHeader &header) : file_(header) {}

  // Attributes.
  Drawing &lineType(int16_t type) { return one(15, type); }
  Drawing &lineWidth(int16_t width) { return at(16, width, 0); }
  Drawing &lineColour(int16_t colour) { return one(17, colour); }
  Drawing &lineEnds(int16_t start, int16_t end) {
    file_.record(108, {}, {start, end});
    return *this;
  }
  Drawing &markerType(int16_t type) { return one(18, type); }
  Drawing &markerHeight(int16_t height) { return at(19, 0, height); }
  Drawing &markerColour(int16_t colour) { return one(20, colour); }
  Drawing &fillInterior(int16_t style) { return one(23, style); }
  Drawing &fillIndex(int16_t index) { return one(24, index); }
  Drawing &fillColour(int16_t colour) { return one(25, colour); }
  Drawing &fill(int16_t style, int16_t index, int16_t colour) {
    return fillInterior(style).fillIndex(index).fillColour(colour);
  }
  Drawing &edges(bool visible) { return one(104, visible ? 1 : 0); }
  Drawing &textFace(int16_t font) { return one(21, font); }
  Drawing &textColour(int16_t colour) { return one(22, colour); }
  Drawing &charHeight(int16_t height) { return at(12, 0, height); }
  Drawing &pointHeight(int16_t points) { return one(107, points); }
  Drawing &rotation(int16_t tenthsOfADegree) { return one(13, tenthsOfADegree); }
  Drawing &align(int16_t horizontal, int16_t vertical) {
    file_.record(39, {}, {horizontal, vertical});
    return *this;
  }
  Drawing &effects(int16_t bits) { return one(106, bits); }

  // Elements.
  Drawing &polyline(const std::vector<GemVertex> &points) { return plain(6, points); }
  Drawing &polymarker(const std::vector<GemVertex> &points) { return plain(7, points); }
  Drawing &filledArea(const std::vector<GemVertex> &points) { return plain(9, points); }
  Drawing &filledRectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return plain(114, {{x1, y1}, {x2, y2}});
  }
  Drawing &bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { return gdp(1, {{x1, y1}, {x2, y2}}); }
  Drawing &arc(int16_t cx, int16_t cy, int16_t r, int16_t start, int16_t end) {
    return gdp(2, {{cx, cy}, {0, 0}, {0, 0}, {r, 0}}, {start, end});
  }
  Drawing &pie(int16_t cx, int16_t cy, int16_t r, int16_t start, int16_t end) {
    return gdp(3, {{cx, cy}, {0, 0}, {0, 0}, {r, 0}}, {start, end});
  }
  Drawing &circle(int16_t cx, int16_t cy, int16_t r) { return gdp(4, {{cx, cy}, {0, 0}, {r, 0}}); }
  Drawing &ellipse(int16_t cx, int16_t cy, int16_t rx, int16_t ry) { return gdp(5, {{cx, cy}, {rx, ry}}); }
  Drawing &ellipticalArc(int16_t cx, int16_t cy, int16_t rx, int16_t ry, int16_t start, int16_t end) {
    return gdp(6, {{cx, cy}, {rx, ry}}, {start, end});
  }
  Drawing &ellipticalPie(int16_t cx, int16_t cy, int16_t rx, int16_t ry, int16_t start, int16_t end) {
    return gdp(7, {{cx, cy}, {rx, ry}}, {start, end});
  }
  Drawing &roundedRectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return gdp(8, {{x1, y1}, {x2, y2}});
  }
  Drawing &filledRoundedRectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return gdp(9, {{x1, y1}, {x2, y2}});
  }
  Drawing &text(int16_t x, int16_t y, const std::string &characters) {
    file_.text(x, y, characters);
    return *this;
  }
  // Text stretched or squeezed to `length` units (GDP 10), word and letter spacing on.
  Drawing &justified(int16_t x, int16_t y, int16_t length, const std::string &characters) {
    std::vector<int16_t> integers = {1, 1};
    for (unsigned char c : characters) integers.push_back(c);
    return gdp(10, {{x, y}, {length, 0}}, integers);
  }

  std::string finish() {
    file_.end();
    return file_.bytes();
  }

 private:
  Drawing &one(uint16_t opcode, int16_t value) {
    file_.record(opcode, {}, {value});
    return *this;
  }
  Drawing &at(uint16_t opcode, int16_t x, int16_t y) {
    file_.record(opcode, {{x, y}});
    return *this;
  }
  Drawing &plain(uint16_t opcode, const std::vector<GemVertex> &points) {
    file_.record(opcode, points);
    return *this;
  }
  Drawing &gdp(int16_t number, const std::vector<GemVertex> &points, const std::vector<int16_t> &integers = {}) {
    file_.record(11, points, integers, number);
    return *this;
  }

  GemFile file_;
};

// A header for a picture of `width` × `height` units printed `millimetres` wide (0: no page
// size, so the picture is unscaled). The window runs from (0, 0) to (width, height) for y up,
// from (0, height) to (width, 0) for y down.
inline GemHeader pictureHeader(int16_t width, int16_t height, int16_t millimetres, bool yDown) {
  GemHeader h;
  h.coordinateFlag = yDown ? 2 : 0;
  h.box[0] = 0, h.box[1] = 0, h.box[2] = width, h.box[3] = height;
  h.page[0] = static_cast<int16_t>(millimetres * 10);
  h.page[1] = static_cast<int16_t>(millimetres * 10 * height / width);
  h.window[0] = 0, h.window[1] = yDown ? height : 0, h.window[2] = width, h.window[3] = yDown ? 0 : height;
  return h;
}

}  // namespace img::test
