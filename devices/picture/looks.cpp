#include "devices/picture/looks.h"

namespace img::picture {
namespace {

constexpr double kDash[] = {6, 3};
constexpr double kDot[] = {1, 2};
constexpr double kDashDot[] = {6, 2, 1, 2};
constexpr double kDashDotDot[] = {6, 2, 1, 2, 1, 2};
constexpr double kShortDash[] = {3, 3};
constexpr double kLongDash[] = {12, 4};
constexpr double kSparseDot[] = {1, 4};
constexpr double kLongShortDash[] = {12, 3, 3, 3};
constexpr double kLongDashThreeDots[] = {12, 3, 1, 3, 1, 3, 1, 3};
constexpr double kFineDash[] = {2, 2};

// Types -1 to -6, this driver's own (-2 is GEM's long dash).
constexpr std::span<const double> kNegativeDashes[] = {
    kShortDash, kLongDash, kSparseDot, kLongShortDash, kLongDashThreeDots, kFineDash,
};

using enum MarkerShape;
constexpr MarkerShape kStandardMarkers[] = {Dot, Plus, Asterisk, Circle, Cross};
// Types -1 to -20; -18 is GEM's square and -11 GEM's diamond.
constexpr MarkerShape kNegativeMarkers[] = {
    Square,       Diamond,      TriangleUp,   TriangleDown,     FilledCircle,   // -1..-5
    FilledSquare, FilledDiamond, FilledTriangleUp, Circle,      Plus,           // -6..-10
    Diamond,      Cross,        Asterisk,     Dot,              TriangleUp,     // -11..-15
    TriangleDown, FilledCircle, Square,       FilledSquare,     FilledDiamond,  // -16..-20
};

// The classic 8 x 8 ordered-dither thresholds: a dither of density d (0 to 64) sets the
// cells whose threshold is below d, so each denser dither contains the lighter ones.
constexpr uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

constexpr Bitmap8 dither(int density) {
  Bitmap8 rows{};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (kBayer[y][x] < density) rows[y] = static_cast<uint8_t>(rows[y] | (0x80 >> x));
  return rows;
}

constexpr Bitmap8 kBuiltInPatterns[16] = {
    dither(4),  dither(10), dither(18), dither(26), dither(34), dither(44), dither(54), dither(64),
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // 9 horizontal lines
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},  // 10 vertical lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // 11 rising diagonal
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // 12 falling diagonal
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // 13 grid
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // 14 diagonal grid
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08},  // 15 bricks
    {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33},  // 16 checks
};

constexpr HatchLook kStandardHatches[] = {
    {0, false, 1}, {90, false, 1}, {45, false, 1}, {135, false, 1}, {0, true, 1}, {45, true, 1},
};
// Hatches -1 to -16: the six standard ones wide (-1..-6) and dense (-7..-12), then four
// other slopes.
constexpr HatchLook kNegativeHatches[] = {
    {0, false, 2},    {90, false, 2},   {45, false, 2},  {135, false, 2},
    {0, true, 2},     {45, true, 2},    {0, false, 0.5}, {90, false, 0.5},
    {45, false, 0.5}, {135, false, 0.5}, {0, true, 0.5}, {45, true, 0.5},
    {30, false, 1},   {150, false, 1},  {60, false, 1},  {120, false, 1},
};

// Position of `index` in a table of `size` looks numbered 1 to size (or -1 to -size),
// numbers beyond it wrapping around.
template <size_t N>
const auto &wrapped(const auto (&table)[N], int index) {
  long magnitude = index < 0 ? -static_cast<long>(index) : index;
  return table[static_cast<size_t>((magnitude - 1) % static_cast<long>(N))];
}

}  // namespace

std::span<const double> dashPattern(int lineType) {
  switch (lineType) {
    case 2: return kDash;
    case 3: return kDot;
    case 4: return kDashDot;
    case 5: return kDashDotDot;
    default: break;
  }
  if (lineType < 0 && lineType >= -static_cast<int>(std::size(kNegativeDashes)))
    return kNegativeDashes[-lineType - 1];
  return {};  // solid, and the fallback for types nobody defined
}

MarkerShape markerShape(int markerType) {
  if (markerType >= 1 && markerType <= 5) return kStandardMarkers[markerType - 1];
  if (markerType < 0 && markerType >= -static_cast<int>(std::size(kNegativeMarkers)))
    return kNegativeMarkers[-markerType - 1];
  return Asterisk;  // the default marker for types nobody defined
}

bool markerShapeIsFilled(MarkerShape shape) {
  return shape == Dot || shape == FilledCircle || shape == FilledSquare || shape == FilledDiamond ||
         shape == FilledTriangleUp;
}

const Bitmap8 &builtInPattern(int patternIndex) {
  if (patternIndex == 0) return kBuiltInPatterns[15];
  return wrapped(kBuiltInPatterns, patternIndex);
}

HatchLook hatchLook(int hatchIndex) {
  if (hatchIndex < 0) return wrapped(kNegativeHatches, hatchIndex);
  if (hatchIndex == 0) return kStandardHatches[0];
  return wrapped(kStandardHatches, hatchIndex);
}

}  // namespace img::picture
