// GEM angles (tenths of a degree, counter-clockwise from the positive x axis) as the
// direction vectors the driver takes.
#pragma once

#include <cmath>
#include <cstdint>

namespace img::gem {

// The approximate pi GEM geometry has always used; its truncations depend on it.
constexpr double kPi = 3.141592654;

struct Vector {
  int16_t x, y;
};

// (trunc(1000 cos θ), trunc(1000 sin θ)) for θ = angle × pi / 1800, multiplying first.
inline Vector angleVector(int32_t tenthsOfDegree) {
  const double theta = (tenthsOfDegree * kPi) / 1800.0;
  return {static_cast<int16_t>(std::trunc(1000.0 * std::cos(theta))),
          static_cast<int16_t>(std::trunc(1000.0 * std::sin(theta)))};
}

}  // namespace img::gem
