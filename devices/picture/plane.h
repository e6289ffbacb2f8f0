// Points and vectors of the picture plane, in picture units.
#pragma once

#include <cmath>

namespace img::picture {

struct Vec {
  double x = 0, y = 0;
};

inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }
inline double length(Vec v) { return std::hypot(v.x, v.y); }

}  // namespace img::picture
