#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "devices/picture/arrowheads.h"

namespace img::picture {
namespace {

double cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

// True when p lies inside the head or on its boundary.
bool inside(const Arrowhead &h, Vec p) {
  const double s1 = cross(h.left - h.tip, p - h.tip), s2 = cross(h.right - h.left, p - h.left),
               s3 = cross(h.tip - h.right, p - h.right);
  return (s1 >= -1e-9 && s2 >= -1e-9 && s3 >= -1e-9) || (s1 <= 1e-9 && s2 <= 1e-9 && s3 <= 1e-9);
}

double lengthOf(const std::vector<Vec> &line) {
  double total = 0;
  for (size_t i = 1; i < line.size(); ++i) total += length(line[i] - line[i - 1]);
  return total;
}

// The head sits on the end `tip`: its tip on the end point, its axis toward the shaft's end
// `cut`, which lies inside it (both corners of a line of `width`), short of the tip; when the
// line's point before the tip is `previous`, the cut lies on that stretch.
void expectHeadOnEnd(const Arrowhead &head, Vec tip, Vec previous, Vec cut, double width) {
  EXPECT_EQ(head.tip.x, tip.x);
  EXPECT_EQ(head.tip.y, tip.y);
  if (length(tip - cut) < length(tip - previous)) {
    EXPECT_NEAR(cross(tip - previous, cut - previous) / length(tip - previous), 0, 1e-6) << "the cut is on the line";
  }
  const Vec along = (tip - cut) * (1 / length(tip - cut));
  const Vec middle = (head.left + head.right) * 0.5;
  EXPECT_NEAR(cross(along, tip - middle), 0, 1e-6) << "the head points along the line";
  EXPECT_GT(dot(along, tip - middle), 0);
  const Vec normal{-along.y, along.x};
  EXPECT_LT(dot(along, cut - tip), 0) << "the shaft ends short of the tip";
  EXPECT_TRUE(inside(head, cut + normal * (width / 2)));
  EXPECT_TRUE(inside(head, cut - normal * (width / 2)));
}

TEST(Arrowheads, PutTheTipOnTheEndPointAndTheShaftsEndInsideTheHead) {
  const std::vector<std::vector<Vec>> lines = {
      {{0, 0}, {1000, 0}},
      {{1000, 0}, {0, 0}},
      {{0, 0}, {0, -1000}},
      {{-4085, -6294}, {-3370, -5543}},           // a transistor's emitter
      {{5712, -5671}, {5131, -6258}},
      {{0, 0}, {300, 0}, {300, 5}, {300, 400}},  // a bend within the head's length
  };
  for (const double width : {1.0, 12.0, 128.0}) {
    for (const auto &line : lines) {
      SCOPED_TRACE(testing::Message() << "width " << width << " from " << line.front().x << ',' << line.front().y);
      const ArrowedLine a = arrowLine(line, width, 15000, ArrowParameters{2, 1}, ArrowParameters{2, 1});
      ASSERT_TRUE(a.start && a.end);
      ASSERT_GE(a.shaft.size(), 2u);
      expectHeadOnEnd(*a.end, line.back(), line[line.size() - 2], a.shaft.back(), width);
      expectHeadOnEnd(*a.start, line.front(), line[1], a.shaft.front(), width);
      EXPECT_NEAR(lengthOf(a.shaft), lengthOf(line) - a.startCut - a.endCut, 1e-6);
      EXPECT_GT(lengthOf(a.shaft), lengthOf(line) / 2 - 1e-6) << "the shaft keeps half the line";
    }
  }
}

TEST(Arrowheads, GrowWithTheLineAndShrinkOnLinesTooShortForThem) {
  // Three line widths long and as wide; the picture's 1/80 on the thinnest lines.
  const std::vector<Vec> line = {{0, 0}, {10000, 0}};
  ArrowedLine a = arrowLine(line, 128, 15000, std::nullopt, ArrowParameters{2, 1});
  ASSERT_TRUE(a.end);
  EXPECT_FALSE(a.start);
  EXPECT_DOUBLE_EQ(a.end->left.x, 10000 - 384);
  EXPECT_DOUBLE_EQ(a.end->left.y, 192);
  EXPECT_DOUBLE_EQ(a.endCut, 192);
  EXPECT_EQ(a.shaft.front().x, 0) << "the end without an arrow stays";
  a = arrowLine(line, 1, 16000, std::nullopt, ArrowParameters{2, 1});
  EXPECT_DOUBLE_EQ(a.end->left.x, 10000 - 200);
  EXPECT_DOUBLE_EQ(a.end->left.y, 100);

  // A short thick line: each head takes half of it at most, wide enough to hold the line.
  const std::vector<Vec> stub = {{0, 0}, {0, 60}};
  a = arrowLine(stub, 40, 15000, ArrowParameters{2, 1}, ArrowParameters{2, 1});
  ASSERT_TRUE(a.start && a.end);
  EXPECT_DOUBLE_EQ(a.end->tip.y - a.end->left.y, 30);
  EXPECT_GE(std::abs(a.end->left.x - a.end->right.x), 2 * 1.25 * 40);
  EXPECT_NEAR(lengthOf(a.shaft), 30, 1e-9);
}

TEST(Arrowheads, LeaveLinesWithoutLengthOrArrowsAlone) {
  const std::vector<Vec> dot = {{5, 5}, {5, 5}, {5, 5}};
  ArrowedLine a = arrowLine(dot, 10, 1000, ArrowParameters{2, 1}, ArrowParameters{2, 1});
  EXPECT_FALSE(a.start || a.end);
  EXPECT_EQ(a.shaft.size(), 3u);
  const std::vector<Vec> line = {{0, 0}, {0, 0}, {100, 0}, {100, 0}};  // repeated points
  a = arrowLine(line, 2, 800, std::nullopt, std::nullopt);
  EXPECT_FALSE(a.start || a.end);
  EXPECT_EQ(a.shaft.size(), 4u);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  a = arrowLine(line, 2, 800, ArrowParameters{nan, -1}, ArrowParameters{1e300, 0});
  ASSERT_TRUE(a.start && a.end);
  EXPECT_EQ(a.start->tip.x, 0);
  EXPECT_EQ(a.end->tip.x, 100);
  EXPECT_TRUE(std::isfinite(a.end->left.y) && std::isfinite(a.start->left.y));
  EXPECT_LT(a.shaft.front().x, a.shaft.back().x);
}

}  // namespace
}  // namespace img::picture
