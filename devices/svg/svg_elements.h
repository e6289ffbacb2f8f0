// Helpers shared by the files that write the picture's elements.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devices/svg/svg_geometry.h"
#include "devices/svg/svg_markup.h"
#include "devices/svg/svg_picture.h"

namespace img::svg {

inline Vec vec(Point p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

inline std::vector<Vec> vecs(std::span<const Point> points) {
  std::vector<Vec> out;
  out.reserve(points.size());
  for (Point p : points) out.push_back(vec(p));
  return out;
}

// Appends ` name="value"`, the value written by `writeValue`.
template <class WriteValue>
void appendAttributeWith(std::string &out, std::string_view name, WriteValue writeValue) {
  out += ' ';
  out += name;
  out += "=\"";
  writeValue();
  out += '"';
}

inline void appendAttribute(std::string &out, std::string_view name, double value) {
  appendAttributeWith(out, name, [&] { appendNumber(out, value); });
}

inline void appendAttribute(std::string &out, std::string_view name, std::string_view value) {
  appendAttributeWith(out, name, [&] { out += value; });
}

inline void appendAttribute(std::string &out, std::string_view name, Rgb color) {
  appendAttributeWith(out, name, [&] { appendColor(out, color); });
}

// Appends "Mx yLx y..." through the points.
inline void appendPoints(std::string &d, std::span<const Vec> points) {
  for (size_t i = 0; i < points.size(); ++i) {
    d += i == 0 ? 'M' : 'L';
    appendNumber(d, points[i].x);
    d += ' ';
    appendNumber(d, points[i].y);
  }
}

}  // namespace img::svg
