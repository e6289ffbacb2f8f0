// Helpers shared by the files that write the picture's elements.
#pragma once

#include <algorithm>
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

// Writes ` name="` at `at` for a name of at most kMaxAttributeName characters; returns the end.
inline constexpr size_t kMaxAttributeName = 32;
inline char *writeAttributeHead(char *at, std::string_view name) {
  *at++ = ' ';
  at = std::copy(name.begin(), name.end(), at);
  *at++ = '=';
  *at++ = '"';
  return at;
}

// Appends ` name="value"`, the value written into a buffer of `size` by
// `writeValue(char *at) -> char *end`: all with one append.
template <size_t size, class WriteValue>
void appendShortAttribute(std::string &out, std::string_view name, WriteValue writeValue) {
  if (name.size() > kMaxAttributeName) {
    char value[size];
    const char *end = writeValue(value);
    appendAttributeWith(out, name, [&] { out.append(value, static_cast<size_t>(end - value)); });
    return;
  }
  char buffer[kMaxAttributeName + size + 4];
  char *at = writeValue(writeAttributeHead(buffer, name));
  *at++ = '"';
  out.append(buffer, static_cast<size_t>(at - buffer));
}

inline void appendAttribute(std::string &out, std::string_view name, double value) {
  appendShortAttribute<kMaxNumberChars>(out, name, [&](char *at) { return writeNumber(at, value); });
}

inline void appendAttribute(std::string &out, std::string_view name, std::string_view value) {
  appendAttributeWith(out, name, [&] { out += value; });
}

inline void appendAttribute(std::string &out, std::string_view name, Rgb color) {
  appendShortAttribute<kColorChars>(out, name, [&](char *at) { return writeColor(at, color); });
}

// Appends "Mx yLx y..." through the points, a point at a time.
inline void appendPoints(std::string &d, std::span<const Vec> points) {
  for (size_t i = 0; i < points.size(); ++i) {
    char buffer[2 * kMaxNumberChars + 2];
    char *at = buffer;
    *at++ = i == 0 ? 'M' : 'L';
    at = writeNumber(at, points[i].x);
    *at++ = ' ';
    at = writeNumber(at, points[i].y);
    d.append(buffer, static_cast<size_t>(at - buffer));
  }
}

}  // namespace img::svg
