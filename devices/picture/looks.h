// How the svg device draws each numbered look: line types as dash patterns, marker types as
// shapes, fill pattern indices without a pattern-table entry as 8 x 8 bitmaps, and hatch
// indices as families of parallel lines. Positive numbers are the graphics standard's, the
// negative ones this driver's own; every number, known or not, gets a look.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace img::picture {

// Dashes and gaps, in line widths; empty for a solid line.
std::span<const double> dashPattern(int lineType);

enum class MarkerShape : uint8_t {
  Dot, Plus, Asterisk, Circle, Cross,
  Square, Diamond, TriangleUp, TriangleDown,
  FilledCircle, FilledSquare, FilledDiamond, FilledTriangleUp,
};
MarkerShape markerShape(int markerType);
bool markerShapeIsFilled(MarkerShape shape);

// One 8 x 8 bitmap, top row first, the most significant bit leftmost.
using Bitmap8 = std::array<uint8_t, 8>;
// The device's own bitmap for a pattern index that has no pattern-table entry: 1 to 8 are
// dithers of rising density (8 solid), 9 to 16 line and tile patterns; other indices reuse
// these 16.
const Bitmap8 &builtInPattern(int patternIndex);

struct HatchLook {
  double angle;    // of the lines, degrees counter-clockwise as seen on the page
  bool crossed;    // a second family at right angles
  double spacing;  // in units of the standard spacing
};
HatchLook hatchLook(int hatchIndex);

}  // namespace img::picture
