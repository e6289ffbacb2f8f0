// How the picture state in force is painted, whatever paints it: line widths, ends and
// dashes, area paints and edges, fill tiles. The picture's own sizes (the thinnest line, a
// pattern's cell) follow the extent's longer side, so a picture looks the same at any scale.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "devices/picture/arrowheads.h"
#include "devices/picture/drawn_extent.h"
#include "devices/picture/geometry.h"
#include "devices/picture_state.h"

namespace img::picture {

// The thinnest line the picture draws, and a fill pattern's cell, in picture units.
inline double hairline(const Frame &frame) { return frame.span() / 800; }
inline double patternCell(const Frame &frame) { return frame.span() / 512; }
// A line width in picture units: never thinner than a hairline (0 and less ask for one).
double lineWidthOf(int32_t width, const Frame &frame);

// The ends of lines drawn with the line attributes in force. One stroke has one cap: ends of
// different kinds are drawn butt, a round end then by a dot of the line's width, and arrows
// by heads of their own.
struct LineEnds {
  Cap cap = Cap::Butt;
  Join join = Join::Miter;  // round with round caps
  bool roundStart = false, roundFinish = false;
};
LineEnds lineEnds(const devices::PictureState &state);

// The line through `points` with its arrowheads, when an end in force is an arrow.
std::optional<ArrowedLine> arrowedLine(const devices::PictureState &state, const Frame &frame,
                                       std::span<const Vec> points);
bool hasArrows(const devices::PictureState &state);

// An open arc drawn with the line attributes in force: arrowheads follow the arc as a fine
// polyline of `samples` + 1 points, and the arc itself is cut back by the lengths the heads
// took, measured along that polyline.
struct OpenArc {
  ArcSpan drawn;
  std::optional<ArrowedLine> arrowed;
  int samples = 0;
};
OpenArc openArc(const devices::PictureState &state, const Frame &frame, const ConjugateEllipse &e, ArcSpan span);

// An area's paint from the interior style in force.
enum class AreaPaint : uint8_t { None, Solid, Pattern, Hatch };
struct AreaLook {
  AreaPaint paint = AreaPaint::None;
  bool outlineInFillColor = false;  // hollow (and styles nobody defined): a hairline boundary
};
AreaLook areaLook(const devices::PictureState &state);
// The width of the stroke around an area: its edge, the hollow area's outline, or none.
double areaStrokeWidth(const devices::PictureState &state, const Frame &frame);

// A fill pattern's cells: the pattern table's entry of that index, else the device's own.
struct PatternCells {
  int columns = 0, rows = 0;
  std::span<const uint8_t> bytes;  // rows of (columns + 7) / 8 bytes, top row first
  bool set(int x, int y) const {
    return bytes[static_cast<size_t>(y) * static_cast<size_t>((columns + 7) / 8) + static_cast<size_t>(x) / 8] &
           (0x80 >> (x % 8));
  }
  // Calls paint(x, y, length) for each run of set cells along a row, the top row first and
  // each row from the left: the rectangles that draw the pattern's tile, in cells.
  template <class PaintRun>
  void forEachRun(PaintRun &&paint) const {
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < columns;) {
        if (!set(x, y)) {
          ++x;
          continue;
        }
        int run = 1;
        while (x + run < columns && set(x + run, y)) ++run;
        paint(x, y, run);
        x += run;
      }
  }
};
PatternCells patternCells(const devices::PictureState &state, int32_t index);

// The side of a pattern cell and the spacing of a hatch's lines, rounded to hundredths of a
// unit so that tiles and their cells agree however they are written.
double tileCell(const Frame &frame);
double hatchSpacing(const Frame &frame, double lookSpacing);

// What an element adds to the drawn extent (for a page cropped to it): a line through
// `points` drawn with the line attributes in force and its heads; an area's outline or box
// with the edge it gets.
void extendByLine(DrawnExtent &drawn, const devices::PictureState &state, const Frame &frame,
                  std::span<const Vec> points, const std::optional<ArrowedLine> &arrowed);
void extendByArea(DrawnExtent &drawn, const devices::PictureState &state, const Frame &frame,
                  std::span<const Vec> outline, bool closed);
void extendByBox(DrawnExtent &drawn, const devices::PictureState &state, const Frame &frame, Vec first, Vec second);

}  // namespace img::picture
