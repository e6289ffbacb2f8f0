#include "devices/picture/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>


namespace img::picture {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

double angleOf(Vec d) { return (d.x == 0 && d.y == 0) ? 0.0 : std::atan2(d.y, d.x); }

}  // namespace

double Frame::width() const {
  double w = std::fabs(static_cast<double>(x2) - x1);
  return w < 1 ? 1 : w;
}

double Frame::height() const {
  double h = std::fabs(static_cast<double>(y2) - y1);
  return h < 1 ? 1 : h;
}

bool ConjugateEllipse::degenerate() const {
  double scale = std::hypot(a.x, a.y) * std::hypot(b.x, b.y);
  return scale == 0 || std::fabs(determinant()) < 1e-9 * scale;
}

Vec ConjugateEllipse::at(double t) const {
  double c = std::cos(t), s = std::sin(t);
  return {centre.x + c * a.x + s * b.x, centre.y + c * a.y + s * b.y};
}

double ConjugateEllipse::parameterOf(Vec d) const {
  // Write d in the basis (A, B): d = alpha A + beta B, then t = atan2(beta, alpha).
  double det = determinant();
  double alpha = (d.x * b.y - b.x * d.y) / det;
  double beta = (a.x * d.y - d.x * a.y) / det;
  return angleOf({alpha, beta});
}

ConjugateEllipse::Axes ConjugateEllipse::axes() const {
  // The ellipse is M times the unit circle, M = [A B]; its axes are the eigenvectors of M Mt.
  double p = a.x * a.x + b.x * b.x, q = a.x * a.y + b.x * b.y, r = a.y * a.y + b.y * b.y;
  double mean = (p + r) / 2, radius = std::hypot((p - r) / 2, q);
  double major = std::sqrt(mean + radius), minor = std::sqrt(std::fmax(mean - radius, 0));
  double angle = 0.5 * std::atan2(2 * q, p - r) * 180 / std::numbers::pi;
  return {major, minor, angle};
}

ArcSpan arcSpan(const ConjugateEllipse &e, Vec start, Vec end) {
  double t0 = e.parameterOf(start);
  double sweep = e.parameterOf(end) - t0;
  while (sweep <= 1e-9) sweep += kTwoPi;  // equal directions: the whole ellipse
  return {t0, sweep};
}

std::vector<Vec> arcPoints(const ConjugateEllipse &e, ArcSpan span, int count) {
  count = std::max(count, 1);
  std::vector<double> at;  // parameters, from the arc's start
  at.reserve(static_cast<size_t>(count) + 5);
  for (int i = 0; i <= count; ++i) at.push_back(span.sweep * i / count);
  // x = a.x cos t + b.x sin t is farthest where tan t = b.x / a.x; the same for y.
  for (double extreme : {std::atan2(e.b.x, e.a.x), std::atan2(e.b.y, e.a.y)})
    for (double t : {extreme, extreme + std::numbers::pi}) {
      const double from = std::fmod(std::fmod(t - span.t0, kTwoPi) + kTwoPi, kTwoPi);
      if (from < span.sweep) at.push_back(from);
    }
  std::sort(at.begin(), at.end());
  std::vector<Vec> points;
  points.reserve(at.size());
  for (double t : at) points.push_back(e.at(span.t0 + t));
  return points;
}

}  // namespace img::picture
