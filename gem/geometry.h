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

namespace angle_table {

// Sine and cosine of an angle of a few radians, to about 1e-19: the angle is brought into
// [-pi/4, pi/4] by a multiple of pi/2 and both series summed in extended precision there. Good
// enough to round to the double the C library gives, but for angles whose cosine or sine lies
// within about 1e-19 of halfway between two doubles; the vectors' test compares every entry.
struct SineCosine {
  long double sine, cosine;
};
constexpr long double kHalfPi = 1.570796326794896619231321691639751442L;

constexpr SineCosine sineCosine(double angle) {
  const long double x = angle;
  const auto quadrant = static_cast<int64_t>(x / kHalfPi + (x < 0 ? -0.5L : 0.5L));
  const long double r = x - static_cast<long double>(quadrant) * kHalfPi;
  long double sine = 0, cosine = 0, sineTerm = r, cosineTerm = 1;
  const long double r2 = r * r;
  for (int n = 0; n < 13; ++n) {  // terms up to r^25 / 25!, below 1e-25 for |r| <= pi/4
    sine += sineTerm;
    cosine += cosineTerm;
    sineTerm *= -r2 / static_cast<long double>((2 * n + 2) * (2 * n + 3));
    cosineTerm *= -r2 / static_cast<long double>((2 * n + 1) * (2 * n + 2));
  }
  switch (((quadrant % 4) + 4) % 4) {
    case 0: return {sine, cosine};
    case 1: return {cosine, -sine};
    case 2: return {-sine, -cosine};
    default: return {-cosine, sine};
  }
}

// What the formula gives for a value the C library computes as `exact` rounded to a double.
constexpr int16_t truncatedThousandths(long double exact) {
  const double value = 1000.0 * static_cast<double>(exact);
  return static_cast<int16_t>(static_cast<int32_t>(value));  // toward zero, as trunc
}

// One turn and its closing angle: 0 to 3600 tenths of a degree.
constexpr int32_t kLastAngle = 3600;

constexpr std::array<Vector, kLastAngle + 1> makeTable() {
  std::array<Vector, kLastAngle + 1> table{};
  for (int32_t a = 0; a <= kLastAngle; ++a) {
    const SineCosine sc = sineCosine(angleRadians(a));
    table[static_cast<size_t>(a)] = {truncatedThousandths(sc.cosine), truncatedThousandths(sc.sine)};
  }
  return table;
}

}  // namespace angle_table

// The direction vectors of one turn, made at compile time.
inline constexpr std::array<Vector, angle_table::kLastAngle + 1> kAngleVectors = angle_table::makeTable();

// angleVectorByFormula's result: from the table for angles of one turn, by the formula for
// the others.
inline Vector angleVector(int32_t tenthsOfDegree) {
  if (tenthsOfDegree >= 0 && tenthsOfDegree <= angle_table::kLastAngle) [[likely]]
    return kAngleVectors[static_cast<size_t>(tenthsOfDegree)];
  return angleVectorByFormula(tenthsOfDegree);
}

}  // namespace img::gem
