#include "devices/svg/svg_geometry.h"

#include <cmath>
#include <numbers>

#include "devices/svg/svg_markup.h"

namespace img::svg {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

void appendPoint(std::string &out, Vec p) {
  char buffer[2 * kMaxNumberChars + 1];
  char *end = writeNumber(buffer, p.x);
  *end++ = ' ';
  end = writeNumber(end, p.y);
  out.append(buffer, static_cast<size_t>(end - buffer));
}

}  // namespace

std::string frameTransform(const Frame &frame) {
  std::string out = "matrix(";
  out += std::to_string(frame.xSign()) + " 0 0 " + std::to_string(frame.ySign()) + ' ';
  appendNumber(out, -static_cast<double>(frame.xSign()) * frame.x1);
  out += ' ';
  appendNumber(out, -static_cast<double>(frame.ySign()) * frame.y2);
  out += ')';
  return out;
}

void appendArcPath(std::string &out, const ConjugateEllipse &e, ArcSpan span) {
  const double t0 = span.t0, sweep = span.sweep;
  auto axes = e.axes();
  // Rising t turns from A toward B: the positive angular direction when det(A, B) > 0.
  const char *sweepFlag = e.determinant() > 0 ? " 1 " : " 0 ";
  // "A rx ry angle large sweep x y".
  char radii[3 * kMaxNumberChars + 3];
  char *radiiEnd = radii;
  *radiiEnd++ = 'A';
  for (double v : {axes.rx, axes.ry, axes.angle}) {
    radiiEnd = writeNumber(radiiEnd, v);
    *radiiEnd++ = ' ';
  }
  const std::string_view arcHead(radii, static_cast<size_t>(radiiEnd - radii - 1));
  auto arcTo = [&](double t, bool large) {
    out += arcHead;
    out += large ? " 1" : " 0";
    out += sweepFlag;
    appendPoint(out, e.at(t));
  };
  out += 'M';
  appendPoint(out, e.at(t0));
  if (sweep > kTwoPi - 1e-9) {  // a whole ellipse: two halves, one arc cannot close on itself
    arcTo(t0 + std::numbers::pi, false);
    arcTo(t0 + kTwoPi, false);
  } else {
    arcTo(t0 + sweep, sweep > std::numbers::pi);
  }
}

}  // namespace img::svg
