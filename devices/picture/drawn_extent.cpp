#include "devices/picture/drawn_extent.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace img::picture {
namespace {

// SVG's default stroke-miterlimit: longer miters are cut to a bevel.
constexpr double kMiterLimit = 4;

Vec unit(Vec v) {
  const double l = length(v);
  return l > 0 ? v * (1 / l) : Vec{};
}

}  // namespace

void DrawnExtent::add(Vec p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  if (empty_) {
    min_ = max_ = p;
    empty_ = false;
    return;
  }
  min_ = {std::min(min_.x, p.x), std::min(min_.y, p.y)};
  max_ = {std::max(max_.x, p.x), std::max(max_.y, p.y)};
}

void DrawnExtent::add(Vec p, double radius) {
  add(p - Vec{radius, radius});
  add(p + Vec{radius, radius});
}

void DrawnExtent::addStroke(std::span<const Vec> points, bool closed, double width, Cap cap, Join join) {
  const double half = std::isfinite(width) && width > 0 ? width / 2 : 0;
  if (half == 0 || join == Join::Round) {  // round joins and caps lie within the half-width
    for (Vec p : points) add(p, half);
    return;
  }
  // Without repeated points, whose direction is undefined.
  std::vector<Vec> path;
  path.reserve(points.size());
  for (Vec p : points)
    if (path.empty() || length(p - path.back()) > 0) path.push_back(p);
  if (closed && path.size() > 1 && length(path.front() - path.back()) == 0) path.pop_back();
  if (path.size() < 2) {
    if (!path.empty() && cap != Cap::Butt) add(path.front(), half);
    return;
  }
  const size_t n = path.size();
  const size_t segments = closed ? n : n - 1;
  auto direction = [&](size_t i) { return unit(path[(i + 1) % n] - path[i]); };
  for (size_t i = 0; i < segments; ++i) {
    const Vec d = direction(i), normal = Vec{-d.y, d.x} * half;
    for (Vec p : {path[i], path[(i + 1) % n]}) {
      add(p + normal);
      add(p - normal);
    }
  }
  // Miters: at every vertex of a closed line, at the inner ones of an open line.
  for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
    const Vec in = direction((i + n - 1) % n), out = direction(i);
    const double cosine = std::clamp(in.x * out.x + in.y * out.y, -1.0, 1.0);
    const double halfTurnCosine = std::sqrt((1 + cosine) / 2);  // cos of half the turn
    if (halfTurnCosine <= 0 || 1 / halfTurnCosine > kMiterLimit) continue;  // a bevel
    const Vec bisector = unit(in - out);  // toward the outer side of the turn
    if (length(bisector) == 0) continue;  // straight on
    add(path[i] + bisector * (half / halfTurnCosine));
  }
  if (!closed && cap == Cap::Square) {
    const Vec first = direction(0) * half, last = direction(n - 2) * half;
    for (Vec p : {path.front() - first, path.back() + last}) add(p, half);
  }
}

}  // namespace img::picture
