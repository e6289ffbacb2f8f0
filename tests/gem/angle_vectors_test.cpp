// The direction vectors of GEM angles: the table made at compile time gives what the formula
// gives with the C library's cosine and sine, for every angle a record can hold.
#include <gtest/gtest.h>

#include <cstdint>

#include "gem/geometry.h"

namespace {

using img::gem::angleVector;
using img::gem::angleVectorByFormula;
using img::gem::Vector;

TEST(AngleVectors, EveryRecordAngleGivesTheFormulasVector) {
  int32_t differing = 0;
  for (int32_t angle = INT16_MIN; angle <= INT16_MAX; ++angle) {
    const Vector tabled = angleVector(angle), computed = angleVectorByFormula(angle);
    if (tabled == computed) continue;
    if (++differing <= 5)
      ADD_FAILURE() << "angle " << angle << ": (" << tabled.x << ", " << tabled.y << ") instead of (" << computed.x
                    << ", " << computed.y << ")";
  }
  EXPECT_EQ(differing, 0);
}

TEST(AngleVectors, TruncateTowardZeroWithTheApproximatePi) {
  // 60 degrees lands just short of 500 with pi taken as 3.141592654; 90 degrees just past 0.
  const struct {
    int32_t angle;
    Vector vector;
  } cases[] = {{0, {1000, 0}}, {600, {499, 866}}, {900, {0, 1000}}, {1800, {-1000, 0}},
               {2700, {0, -1000}}, {3600, {1000, 0}}, {-900, {0, -1000}}, {4500, {0, 1000}}};
  for (const auto &c : cases) {
    const Vector v = angleVector(c.angle);
    EXPECT_EQ(v.x, c.vector.x) << c.angle;
    EXPECT_EQ(v.y, c.vector.y) << c.angle;
  }
}

}  // namespace
