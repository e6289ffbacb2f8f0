/*
 * Checks the lookup functions that turn pattern, hatch, line and marker numbers into looks.
 * Distinctness is tested by inserting results into a set, where a failed insert means two numbers
 * look alike. Numbers outside the known range must still give a usable look.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "devices/picture/looks.h"

namespace img::picture {
namespace {

int density(const Bitmap8 &rows) {
  int set = 0;
  for (uint8_t row : rows) set += __builtin_popcount(row);
  return set;
}

TEST(PictureLooks, GivesEveryBuiltInPatternItsOwnBitmapAndRisingDithersFirst) {
  std::set<Bitmap8> seen;
  for (int index = 1; index <= 16; ++index) EXPECT_TRUE(seen.insert(builtInPattern(index)).second) << index;
  // Strictly rising density starts at 2, as each index is compared with the one before it; index 8
  // ends the run with all 64 bits set.
  for (int index = 2; index <= 8; ++index)
    EXPECT_GT(density(builtInPattern(index)), density(builtInPattern(index - 1))) << index;
  EXPECT_EQ(density(builtInPattern(8)), 64);
  // Every other index, negative ones included, still has a look.
  for (int index : {0, 17, 33, -1, -32768, 32767}) EXPECT_TRUE(seen.count(builtInPattern(index))) << index;
}

TEST(PictureLooks, GivesEachHatchTheInterpreterSendsADistinctLook) {
  // Flattens a look into an ordered vector the set can hold. Crossing must be part of it: 3 and 6
  // both lie at 45 degrees.
  auto key = [](HatchLook h) { return std::vector<double>{h.angle, h.crossed ? 1.0 : 0.0, h.spacing}; };
  std::set<std::vector<double>> seen;
  for (int index : {1, 2, 3, 4, 5, 6, -3, -11, -12, -13, -15, -16})
    EXPECT_TRUE(seen.insert(key(hatchLook(index))).second) << index;
  EXPECT_EQ(hatchLook(1).angle, 0);
  EXPECT_EQ(hatchLook(2).angle, 90);
  EXPECT_EQ(hatchLook(3).angle, 45);
  EXPECT_EQ(hatchLook(4).angle, 135);
  EXPECT_TRUE(hatchLook(5).crossed);
  EXPECT_TRUE(hatchLook(6).crossed && hatchLook(6).angle == 45);
  EXPECT_EQ(key(hatchLook(7)), key(hatchLook(1))) << "unknown indices wrap around";
}

TEST(PictureLooks, DrawsLineAndMarkerTypesDistinctly) {
  std::set<std::vector<double>> dashes;
  // An empty pattern means a solid line, so only one of these types may return it.
  for (int type : {1, 2, 3, 4, 5, -2}) {
    auto d = dashPattern(type);
    EXPECT_TRUE(dashes.insert({d.begin(), d.end()}).second) << type;
  }
  EXPECT_TRUE(dashPattern(1).empty());
  EXPECT_TRUE(dashPattern(99).empty()) << "unknown types are solid";

  std::set<MarkerShape> shapes;
  for (int type : {1, 2, 3, 4, 5, -11, -18}) EXPECT_TRUE(shapes.insert(markerShape(type)).second) << type;
  EXPECT_EQ(markerShape(-18), MarkerShape::Square);
  EXPECT_EQ(markerShape(-11), MarkerShape::Diamond);
  EXPECT_EQ(markerShape(1000), MarkerShape::Asterisk);
}

}  // namespace
}  // namespace img::picture
