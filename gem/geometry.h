// GEM angles (tenths of a degree, counter-clockwise from the positive x axis) as the
// direction vectors the driver takes.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace img::gem {

// The approximate pi GEM geometry has always used; its truncations depend on it.
constexpr double kPi = 3.141592654;

struct Vector {
  int16_t x, y;
  friend constexpr bool operator==(const Vector &, const Vector &) = default;
};

// The angle in radians, as the vector's formula takes it: multiplied first, then divided.
constexpr double angleRadians(int32_t tenthsOfDegree) { return (tenthsOfDegree * kPi) / 1800.0; }

// (trunc(1000 cos θ), trunc(1000 sin θ)) for θ = angle × pi / 1800, by the C library.
inline Vector angleVectorByFormula(int32_t tenthsOfDegree) {
  const double theta = angleRadians(tenthsOfDegree);
  return {static_cast<int16_t>(std::trunc(1000.0 * std::cos(theta))),
          static_cast<int16_t>(std::trunc(1000.0 * std::sin(theta)))};
}

// One turn and its closing angle: 0 to 3600 tenths of a degree.
constexpr int32_t kLastAngle = 3600;

// The direction vectors of one turn, made by the formula when first needed: equal to it by
// construction, and asked for again and again by arcs, pies and ellipses.
inline const std::array<Vector, kLastAngle + 1> &angleVectors() {
  static const std::array<Vector, kLastAngle + 1> table = [] {
    std::array<Vector, kLastAngle + 1> vectors{};
    for (int32_t a = 0; a <= kLastAngle; ++a) vectors[static_cast<size_t>(a)] = angleVectorByFormula(a);
    return vectors;
  }();
  return table;
}

// angleVectorByFormula's result: from the table for angles of one turn, by the formula for
// the others.
inline Vector angleVector(int32_t tenthsOfDegree) {
  if (tenthsOfDegree >= 0 && tenthsOfDegree <= kLastAngle) [[likely]]
    return angleVectors()[static_cast<size_t>(tenthsOfDegree)];
  return angleVectorByFormula(tenthsOfDegree);
}

}  // namespace img::gem
