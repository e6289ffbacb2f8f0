/*
 * Renders documents with rsvg-convert to show that they are valid SVG and look right, which
 * comparing text cannot do. Each test draws a picture, writes its document to a temporary
 * directory, converts it to PNG and inspects the result: its size, whether it is blank, or single
 * pixels. The tests are skipped where the converter is not installed. One picture holds every kind
 * of element, one set covers arrow heads, and one feeds in values at and beyond the limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/svg_device/test_picture.h"
#include "support/svg_render.h"
#include "support/temp_dir.h"

namespace img::svg {
namespace {

// One of every element, attribute and text feature, in a picture of the given orientation.
TestPicture everything(Point first, Point second, int scalingMode) {
  // The picture is laid out for a page of 5000 by 4000. In scaling mode 1 the factor 0.05 makes
  // that 250 mm by 200 mm.
  TestPicture p;
  p.setName("Everything");
  p.setExtent(first, second);
  p.setScaling(scalingMode, 0.05);
  p.setFontList({"Swiss:Helvetica", "Swiss:Helvetica Bold", "Roman:Tms Rmn Italic"});
  const uint8_t rows[] = {0xFF, 0xFF, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x80};
  p.setPattern(17, 8, 8, rows);
  devices::PictureState &a = p.state();
  int s = second.y > first.y ? 1 : -1;  // y up or down the page
  // Takes y as a height above the bottom of the page. For the extent {0, 4000} to {5000, 0}, s is
  // -1 and a height of 3850 becomes 4000 - 3850 = 150, so both orientations give the same layout.
  auto at = [&](int x, int y) { return Point{x, first.y + s * y}; };
  a.line.width = 20;
  for (int type : {1, 2, 3, 4, 5, -2}) {
    a.line.type = type;
    // The offset of 2 brings type -2 to 0, which keeps the remainder from going negative. Type -2
    // gets colour 2 and the top row, and type 5 gets colour 3 and the lowest row, at 3150.
    a.line.color = 2 + (type + 2) % 6;
    p.polyline(std::vector<Point>{at(200, 3850 - 100 * (type + 2)), at(1800, 3850 - 100 * (type + 2))});
  }
  a.line.type = 1;
  a.startEnd = {DRV_END_ARROW, 2, 1};
  a.finishEnd = {DRV_END_ROUND};
  p.polyline(std::vector<Point>{at(2200, 3400), at(3000, 3000), at(3800, 3400)});
  // Ends stay set until changed; without the reset the open arc further down would get the arrow
  // as well.
  a.startEnd = a.finishEnd = {};
  int x = 300;
  for (int style : {DRV_INTERIOR_HOLLOW, DRV_INTERIOR_SOLID, DRV_INTERIOR_PATTERN, DRV_INTERIOR_HATCH, DRV_INTERIOR_EMPTY}) {
    a.fill.interiorStyle = style;
    a.fill.color = 4;
    a.fill.pattern = 3;
    a.fill.hatch = -13;
    // Shows the edge on one interior that is filled and one that is not.
    a.edge.visible = style == DRV_INTERIOR_EMPTY || style == DRV_INTERIOR_SOLID;
    a.edge.type = 2;
    a.edge.width = 12;
    p.rectangle(at(x - 250, 2200), at(x + 250, 2700));
    x += 800;
  }
  a.edge.visible = false;
  a.fill.interiorStyle = DRV_INTERIOR_PATTERN;
  a.fill.pattern = 17;
  a.fill.color = 2;
  p.circle(at(500, 1500), 400);
  a.fill.interiorStyle = DRV_INTERIOR_HATCH;
  a.fill.hatch = 6;
  p.ellipse(at(1500, 1500), at(1900, 1700), at(1300, 1800));
  a.fill.interiorStyle = DRV_INTERIOR_SOLID;
  a.fill.color = 5;
  // A y component multiplied by s points up the page in both orientations.
  p.circularArc(at(2500, 1500), {1000, 0}, {0, 1000 * s}, 400, 0);
  p.ellipticalArc(at(3400, 1500), at(3800, 1500), at(3400, 1700), {1000, 0}, {-1000, 0}, 1);
  a.line.color = 7;
  p.circularArc(at(4300, 1500), {0, 1000}, {1000, 0}, 300, -1);
  a.fill.interiorStyle = DRV_INTERIOR_PATTERN;
  a.fill.pattern = 5;
  p.roundedRectangle(at(3900, 2200), at(4700, 2700), {80, 50});
  a.marker.size = 120;
  x = 300;
  for (int type : {1, 2, 3, 4, 5, -11, -18}) {
    a.marker.type = type;
    p.polymarker(std::vector<Point>{at(x, 800)});
    x += 300;
  }
  a.text.height = 150;
  a.text.color = 1;
  // Three horizontal and five vertical alignments make 15 texts, and 15 steps of 24 degrees spread
  // them over the full circle, from 0 to 336.
  int rotation = 0;
  for (int h = 1; h <= 3; ++h)
    for (int v = 1; v <= 5; ++v, rotation += 24) {
      double angle = rotation * M_PI / 180;
      int c = static_cast<int>(1000 * std::cos(angle)), sn = static_cast<int>(1000 * std::sin(angle));
      // The two vectors stay perpendicular, since c * -sn + sn * c is 0. The factor s on both y
      // components keeps the rotation on the page the same when y runs down.
      a.text.base = statePoint({c, s * sn});
      a.text.up = statePoint({-sn, s * c});
      a.text.horizontalAlignment = h;
      a.text.verticalAlignment = v;
      a.text.font = h;
      p.text(at(2400 + 500 * h, 800 - 100 * v), "Tx\xe9");
    }
  // Returns to upright text; otherwise the fitted text below would keep the 336 degrees of the
  // last turn.
  a.text.base = {1000, 0};
  a.text.up = statePoint({0, 1000 * s});
  a.text.horizontalAlignment = 1;
  a.text.underline = {true, 2};
  a.text.outline = {true, 4};
  a.text.shadow = {true, 8};
  p.restrictedText({-1500, -150}, at(200, 300), "Fitted & shadowed");
  return p;
}

TEST(SvgRender, RendersEveryElementToAPictureOfItsOwnSize) {
  if (!test::haveRsvgConvert()) GTEST_SKIP() << "rsvg-convert is not installed";
  test::TempDir dir;
  struct Case {
    const char *name;
    Point first, second;
    int scalingMode;
  };
  const Case cases[] = {
      {"y-up.svg", {0, 0}, {5000, 4000}, 2},
      {"y-down.svg", {0, 4000}, {5000, 0}, 2},
      {"millimetres.svg", {0, 0}, {5000, 4000}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The same drawing is rendered in each orientation and scaling. The converter's pixel size
    // must agree with the size worked out from the document, give or take a pixel for rounding.
    std::string document = everything(c.first, c.second, c.scalingMode).document();
    test::writeFile(dir.file(c.name), document);
    test::RenderedSvg png = test::renderSvg(dir.file(c.name), dir.file("out.png"));
    ASSERT_TRUE(png.rendered) << png.error;
    EXPECT_FALSE(png.blank);
    test::PixelSize size = test::svgPixelSize(document);
    EXPECT_NEAR(png.width, size.width, 1);
    EXPECT_NEAR(png.height, size.height, 1);
  }
}

// Where rsvg-convert puts an arrow's tip: thick and thin lines, in every direction, with the
// picture's y axis up and down the page, and a short thick line that keeps its shaft.
TEST(SvgRender, DrawsArrowTipsOnTheLinesEndPoints) {
  if (!test::haveRsvgConvert()) GTEST_SKIP() << "rsvg-convert is not installed";
  test::TempDir dir;
  struct Line {
    Point from, to;
  };
  // The last line is about 56.6 long. At width 16 a full head of three widths would be 48, which
  // would leave less than 9 for the shaft.
  const Line lines[] = {
      {{40, 200}, {360, 200}}, {{360, 210}, {40, 190}}, {{200, 40}, {200, 360}},
      {{210, 360}, {190, 40}}, {{60, 80}, {330, 350}},  {{300, 300}, {340, 340}},  // short
  };
  for (const bool yUp : {true, false}) {
    for (const int width : {1, 16}) {
      for (const Line &line : lines) {
        SCOPED_TRACE(testing::Message() << (yUp ? "y up" : "y down") << ", width " << width << ", to "
                                        << line.to.x << ',' << line.to.y);
        TestPicture p;
        p.setExtent(yUp ? Point{0, 0} : Point{0, 400}, yUp ? Point{400, 400} : Point{400, 0});
        p.state().line.width = width;
        p.state().finishEnd = {DRV_END_ARROW, 2, 1};
        p.polyline(std::vector<Point>{line.from, line.to});
        test::writeFile(dir.file("arrow.svg"), p.document());
        const test::RenderedSvg png = test::renderSvg(dir.file("arrow.svg"), dir.file("arrow.png"));
        ASSERT_TRUE(png.rendered) << png.error;
        ASSERT_EQ(png.width, 400);
        // Page positions: the picture's y runs up the page when yUp.
        auto page = [&](Point q) { return std::pair<double, double>{q.x, yUp ? 400 - q.y : q.y}; };
        // From here on positions are in pixels of the 400 by 400 image, where y runs down. The
        // vector (dx, dy) has length 1 and points from the start of the line to the tip.
        const auto [x0, y0] = page(line.from);
        const auto [x1, y1] = page(line.to);
        const double length = std::hypot(x1 - x0, y1 - y0), dx = (x1 - x0) / length, dy = (y1 - y0) / length;
        // Black ink over white: a pixel at least `cover` covered.
        auto inked = [&](double x, double y, double cover) {
          // Finds the pixel that contains the point; anything outside the image counts as not
          // painted.
          const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
          if (px < 0 || py < 0 || px >= png.width || py >= png.height) return false;
          // Four bytes a pixel. The drawing is black on white, so the red byte alone tells the
          // coverage: at least half covered means a value below 127.5, and a tenth means below
          // 229.5.
          const size_t at = (static_cast<size_t>(py) * static_cast<size_t>(png.width) + static_cast<size_t>(px)) * 4;
          return png.rgba[at] < 255 * (1 - cover);
        };
        auto dark = [&](double x, double y) { return inked(x, y, 0.5); };
        auto painted = [&](double x, double y) { return inked(x, y, 0.1); };
        // The farthest painted pixel along the line is the tip's, on the end point.
        double farthest = -1e9;
        // Projects the centre of each painted pixel onto the line's direction, measured from its
        // start. The largest projection is how far the ink reaches, and it must equal the line's
        // length to within a pixel.
        for (int y = 0; y < png.height; ++y)
          for (int x = 0; x < png.width; ++x)
            if (painted(x + 0.5, y + 0.5)) farthest = std::max(farthest, (x + 0.5 - x0) * dx + (y + 0.5 - y0) * dy);
        EXPECT_NEAR(farthest, length, 1.0);
        // The line is drawn without a gap from its start up to the head.
        for (double t = 1; t < length - 2; t += 1)
          ASSERT_TRUE(dark(x0 + t * dx, y0 + t * dy)) << "gap at " << t << " of " << length;
        // Near its start the line is no wider than itself: the head has not swallowed it.
        const double side = std::max(width, 1) + 3.0;
        EXPECT_FALSE(painted(x0 + length / 5 * dx - side * dy, y0 + length / 5 * dy + side * dx));
        EXPECT_FALSE(painted(x0 + length / 5 * dx + side * dy, y0 + length / 5 * dy - side * dx));
      }
    }
  }
}

TEST(SvgRender, ExtremeValuesStillGiveAWellFormedDocument) {
  if (!test::haveRsvgConvert()) GTEST_SKIP() << "rsvg-convert is not installed";
  for (const bool crop : {false, true}) {  // the page as it is, and cropped to what is drawn
    SCOPED_TRACE(crop ? "cropped" : "whole page");
    TestPicture p;
    p.setPage({.crop = crop, .background = !crop});
    // The length of 7 takes in the literal's terminating null, so the name holds a null byte
    // besides a control character, XML's special characters and a byte above 127.
    p.setName(std::string("\x01<&>\"\xff", 7));
    p.setExtent({-32768, 32767}, {32767, -32768});
    p.setScaling(1, 1e-300);  // too small to give a size: user units
    p.setFontList({"", ":", "Swiss:\"quoted\" 'name'", std::string(300, 'x')});
    devices::PictureState &a = p.state();
    std::string every;
    // Every byte value except 0. Most of the control characters among them may not appear in XML
    // 1.0, even escaped.
    for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
    const Point far[] = {{-32768, -32768}, {32767, 32767}, {-32768, 32767}};
    // Four fonts are listed, so the loop runs past the list at both ends. From font 4 on, font *
    // 10000 is more than 16 bits signed can hold.
    for (int font = -1; font <= 5; ++font) {
      a.text.font = font;
      a.text.height = low16(font * 10000);
      a.text.up = statePoint({-32768, font});
      a.text.base = statePoint({font, 32767});
      a.text.horizontalAlignment = low16(font);
      a.text.verticalAlignment = low16(-font);
      a.text.underline = {font % 2 == 0, low16(font)};
      a.text.outline = {font % 3 == 0, low16(70000)};
      a.text.shadow = {true, -1};
      a.text.shadowOffset = {-32768, 32767};
      p.text(far[0], every);
      p.restrictedText(far[1], far[2], every);
    }
    // Runs through the interior styles and past them at both ends. The same number also drives the
    // pattern, hatch, line type, marker type and close type far out of their usual ranges.
    for (int style = -1; style <= 5; ++style) {
      a.fill.interiorStyle = style;
      a.fill.pattern = style * 30000;
      a.fill.hatch = -style * 7;
      // Any odd style shows the edge, -1 included, because -1 % 2 is -1 and that converts to true.
      a.edge.visible = style % 2;
      a.edge.width = 32767;
      a.line.width = -32768;
      a.line.type = style * 1000;
      // A NaN and a huge factor go into the arrow sizes; the searches for "nan" and "inf" below
      // make sure that neither reaches a written number.
      a.startEnd = {DRV_END_ARROW, std::numeric_limits<double>::quiet_NaN(), -1};
      a.finishEnd = {DRV_END_ARROW, 1e300, 0};
      a.marker.type = style * 5;
      a.marker.size = 32767;
      p.polyline(far);
      p.polygon(far);
      p.polymarker(far);
      p.rectangle(far[0], far[1]);
      p.circle(far[0], 0xFFFFFFFFu);
      p.circle(far[1], 0);
      p.circularArc(far[0], {0, 0}, {0, 0}, 0xFFFFFFFFu, style);
      // Both conjugate points equal the centre, so this ellipse has no size at all.
      p.ellipse(far[0], far[0], far[0]);
      p.ellipticalArc(far[2], far[0], far[1], far[1], far[0], -1);
      p.roundedRectangle(far[0], far[1], {-32768, -32768});
    }
    // 256 columns take 32 bytes a row, so this is exactly a bitmap of 256 by 256. Only the first
    // byte is 0xA5; the rest are zero.
    const uint8_t big[256 * 32] = {0xA5};
    p.setPattern(99, 256, 256, big);
    a.fill.interiorStyle = DRV_INTERIOR_PATTERN;
    a.fill.pattern = 99;
    p.rectangle(far[0], far[1]);

    test::TempDir dir;
    std::string document = p.document();
    test::writeFile(dir.file("extreme.svg"), document);
    test::RenderedSvg png = test::renderSvg(dir.file("extreme.svg"), dir.file("extreme.png"), 400);
    EXPECT_TRUE(png.rendered) << png.error;
    // Searches the whole document, so no text or font name used in this test may contain these
    // letters in a row.
    EXPECT_EQ(document.find("nan"), std::string::npos);
    EXPECT_EQ(document.find("inf"), std::string::npos);
    // A cropped page takes its size from what is drawn, so the size of the extent is expected only
    // for the whole page.
    if (!crop) {
      EXPECT_NE(document.find("width=\"65535\" height=\"65535\""), std::string::npos) << "no size of 0 mm";
    }
  }
}

}  // namespace
}  // namespace img::svg
