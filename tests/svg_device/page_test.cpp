// The page settings: a page cropped to what the picture draws, and a transparent page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/svg_device/test_picture.h"
#include "support/svg_render.h"
#include "support/temp_dir.h"

namespace img::svg {
namespace {

bool has(const std::string &document, const std::string &part) { return document.find(part) != std::string::npos; }

// The order of the corners sets the direction of y: (0, 0) to (1000, 1000) has y up, (0, 1000) to
// (1000, 0) has y down.
TestPicture cropped(Point first, Point second, bool background = true) {
  TestPicture p;
  p.setExtent(first, second);
  p.setPage({.crop = true, .background = background});
  return p;
}

// Each drawing runs once per y direction and must give an exact page. In the 1000-unit extent a
// picture y becomes 1000 - y on the page when y points up and stays as it is when y points down,
// so both expectations describe the same box.
TEST(SvgPage, CropsToTheDrawnExtentWithWholeStrokes) {
  struct Case {
    const char *what;
    void (*draw)(TestPicture &);
    const char *yUp;    // size and viewBox of the page with the picture's y axis up
    const char *yDown;  // and down
  };
  const Case cases[] = {
      {"a butt line", [](TestPicture &p) {
         // Butt ends add no length, so the width stays 200. Half the stroke, 5, lies on each side
         // of y = 100: the page starts at 95 with y down and at 1000 - 105 = 895 with y up.
         p.state().line.width = 10;
         p.polyline(std::vector<Point>{{100, 100}, {300, 100}});
       }, "width=\"200\" height=\"10\" viewBox=\"100 895 200 10\"", "width=\"200\" height=\"10\" viewBox=\"100 95 200 10\""},
      {"a right-angled miter and round ends", [](TestPicture &p) {
         // The miter reaches (305, 95) and the round end of the second line reaches x = 45 and y =
         // 605, so the box is 305 - 45 = 260 by 605 - 95 = 510.
         p.state().line.width = 10;
         p.polyline(std::vector<Point>{{100, 100}, {300, 100}, {300, 400}});
         p.state().startEnd = p.state().finishEnd = {DRV_END_ROUND};
         p.polyline(std::vector<Point>{{50, 600}, {60, 600}});
       }, "width=\"260\" height=\"510\" viewBox=\"45 395 260 510\"", "width=\"260\" height=\"510\" viewBox=\"45 95 260 510\""},
      {"an arrowhead", [](TestPicture &p) {
         // The head is 30 units across, 15 on each side of the line, and its tip stays at x = 300,
         // so only the height grows.
         p.state().line.width = 10;
         p.state().finishEnd = {DRV_END_ARROW, 2, 1};
         p.polyline(std::vector<Point>{{100, 100}, {300, 100}});
       }, "width=\"200\" height=\"30\" viewBox=\"100 885 200 30\"", "width=\"200\" height=\"30\" viewBox=\"100 85 200 30\""},
      {"an edged rectangle and a filled circle", [](TestPicture &p) {
         // The edge adds half its width, 2, so the box starts at 198. The circle is drawn with the
         // edge off and ends at 550, which makes 352.
         p.state().fill.interiorStyle = DRV_INTERIOR_SOLID;
         p.state().edge.visible = true;
         p.state().edge.width = 4;
         p.rectangle({200, 200}, {400, 300});
         p.state().edge.visible = false;
         p.circle({500, 500}, 50);
       }, "width=\"352\" height=\"352\" viewBox=\"198 450 352 352\"", "width=\"352\" height=\"352\" viewBox=\"198 198 352 352\""},
      {"a turned ellipse and a pie", [](TestPicture &p) {
         // The ellipse reaches sqrt(100 * 100 + 30 * 30), about 104.4, from its centre, so 604.4
         // is taken out to the whole unit 605. The pie is the quarter from its centre (200, 200),
         // which sets the other corner: 605 - 200 = 405.
         p.state().fill.interiorStyle = DRV_INTERIOR_SOLID;
         p.ellipse({500, 500}, {600, 600}, {470, 530});  // semi-diameters (100,100) and (-30,30)
         p.circularArc({200, 200}, {1000, 0}, {0, 1000}, 100, 0);
       }, "width=\"405\" height=\"405\" viewBox=\"200 395 405 405\"", "width=\"405\" height=\"405\" viewBox=\"200 200 405 405\""},
      {"markers", [](TestPicture &p) {
         // The page leaves 24 units around each marker centre, 4 more than half the marker size:
         // 100 - 24 = 76 and 100 + 2 * 24 = 148.
         p.state().marker.type = 2;
         p.state().marker.size = 40;
         p.polymarker(std::vector<Point>{{100, 100}, {200, 300}});
       }, "width=\"148\" height=\"248\" viewBox=\"76 676 148 248\"", "width=\"148\" height=\"248\" viewBox=\"76 76 148 248\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool yUp : {true, false}) {
      TestPicture p = cropped(yUp ? Point{0, 0} : Point{0, 1000}, yUp ? Point{1000, 1000} : Point{1000, 0});
      c.draw(p);
      const std::string doc = p.document();
      // The text before and the bracket after pin the whole end of the root tag, so a further
      // attribute behind the viewBox would fail too.
      EXPECT_TRUE(has(doc, std::string("version=\"1.1\" ") + (yUp ? c.yUp : c.yDown) + ">")) << doc;
    }
  }
}

// The document is asked for before and after drawing on the same picture, so producing it must not
// close the picture, and the crop must follow what has been drawn by then.
TEST(SvgPage, KeepsThePageOfAPictureThatDrawsNothingAndPaintsItUnlessTransparent) {
  TestPicture p = cropped({0, 0}, {300, 200});
  p.setBackground({1, 2, 3});
  EXPECT_TRUE(has(p.document(), "width=\"300\" height=\"200\" viewBox=\"0 0 300 200\">"));
  EXPECT_TRUE(has(p.document(), "<rect width=\"300\" height=\"200\" fill=\"#010203\"/>"));
  p.state().fill.interiorStyle = DRV_INTERIOR_SOLID;
  p.rectangle({10, 10}, {20, 30});
  // The rectangle spans y 10 to 30 in a 200-unit extent with y up, so the page starts at 200 - 30
  // = 170. The background must start there too, or it would miss part of the cropped page.
  EXPECT_TRUE(has(p.document(), "viewBox=\"10 170 10 20\">"));
  EXPECT_TRUE(has(p.document(), "<rect x=\"10\" y=\"170\" width=\"10\" height=\"20\" fill=\"#010203\"/>"));

  TestPicture clear = cropped({0, 0}, {300, 200}, false);
  clear.state().fill.interiorStyle = DRV_INTERIOR_SOLID;
  clear.rectangle({10, 10}, {20, 30});
  const std::string doc = clear.document();
  EXPECT_FALSE(has(doc, "fill=\"#ffffff\"")) << doc;
  // The drawn rectangle keeps its picture coordinate y = 10, unlike the background above, which is
  // placed in page coordinates.
  EXPECT_TRUE(has(doc, "<rect x=\"10\" y=\"10\" width=\"10\" height=\"20\" fill=\"#000000\"/>")) << doc;
  TestPicture plain;
  plain.setPage({.crop = false, .background = false});
  EXPECT_FALSE(has(plain.document(), "<rect")) << "nothing but the empty page";
}

// The ink of a rendering at one unit a pixel: its sum of coverage and its box.
struct Ink {
  double sum = 0;
  // The box starts inside out, so the first inked pixel sets all four sides; an image without ink
  // keeps `right` and `bottom` at -1.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Ink inkOf(const test::RenderedSvg &png) {
  Ink ink;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) {
      // On a transparent page alpha alone tells how much of a pixel is covered, whatever the
      // colour.
      const int alpha = png.rgba[(static_cast<size_t>(y) * static_cast<size_t>(png.width) + static_cast<size_t>(x)) * 4 + 3];
      ink.sum += alpha;
      // Faint fringes of anti-aliasing count towards the sum but do not widen the box.
      if (alpha < 8) continue;
      ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
    }
  return ink;
}

// One drawing on a transparent whole page of the extent and on a transparent cropped one,
// each written and rendered.
struct WholeAndCropped {
  test::RenderedSvg whole, crop;
};

// `draw` runs on two separate pictures that differ only in the crop setting, so any difference in
// ink comes from the cropping. No render width is given, because scaling the pages differently
// would make their sums incomparable.
template <typename Draw>
WholeAndCropped renderWholeAndCropped(const test::TempDir &dir, Point first, Point second, const Draw &draw) {
  TestPicture whole;
  whole.setExtent(first, second);
  whole.setPage({.crop = false, .background = false});
  draw(whole);
  TestPicture crop = cropped(first, second, false);
  draw(crop);
  test::writeFile(dir.file("whole.svg"), whole.document());
  test::writeFile(dir.file("crop.svg"), crop.document());
  return {test::renderSvg(dir.file("whole.svg"), dir.file("whole.png")),
          test::renderSvg(dir.file("crop.svg"), dir.file("crop.png"))};
}

// Rendered, the cropped page holds all the ink of the whole page and hardly more room.
TEST(SvgPage, ACroppedPageRendersEveryStrokeWhole) {
  if (!test::haveRsvgConvert()) GTEST_SKIP() << "rsvg-convert is not installed";
  test::TempDir dir;
  for (const bool yUp : {true, false}) {
    SCOPED_TRACE(yUp ? "y up" : "y down");
    // The shapes cover the ways ink can pass the given points: miters, arrowheads, projecting
    // ends, wide edges, turned ellipses, arcs and markers.
    auto draw = [&](TestPicture &p) {
      devices::PictureState &a = p.state();
      a.line.width = 12;
      a.finishEnd = {DRV_END_ARROW, 2, 1};
      p.polyline(std::vector<Point>{{150, 150}, {420, 260}, {300, 120}});  // a sharp miter, a head
      a.finishEnd = {};
      a.startEnd = a.finishEnd = {DRV_END_PROJECTING};
      p.polyline(std::vector<Point>{{120, 500}, {200, 560}});
      a.fill.interiorStyle = DRV_INTERIOR_HATCH;
      a.edge.visible = true;
      a.edge.width = 8;
      p.polygon(std::vector<Point>{{500, 150}, {620, 170}, {520, 210}});
      p.ellipse({400, 420}, {480, 470}, {380, 450});
      p.circularArc({600, 500}, {0, 1000}, {1000, 0}, 60, 1);
      a.marker.type = 4;
      a.marker.size = 30;
      p.polymarker(std::vector<Point>{{650, 120}});
    };
    const auto [wholePng, cropPng] =
        renderWholeAndCropped(dir, yUp ? Point{0, 0} : Point{0, 700}, yUp ? Point{800, 700} : Point{800, 0}, draw);
    // Without both images the figures below would mean nothing, so the test stops here and shows
    // the renderer's errors.
    ASSERT_TRUE(wholePng.rendered && cropPng.rendered) << wholePng.error << cropPng.error;
    const Ink wholeInk = inkOf(wholePng), cropInk = inkOf(cropPng);
    // The tolerance leaves room for rounding only: a sum of 5,000,000 may differ by 500, about two
    // fully covered pixels.
    EXPECT_NEAR(cropInk.sum, wholeInk.sum, wholeInk.sum * 1e-4) << "ink was cut off";
    // Both box sides are inclusive, hence the 1; the 4 is the spare room allowed in each
    // direction.
    EXPECT_LE(cropPng.width, wholeInk.right - wholeInk.left + 1 + 4);
    EXPECT_LE(cropPng.height, wholeInk.bottom - wholeInk.top + 1 + 4);
  }
}

// Text is estimated: the page holds the letters of every face and effect, without much room.
TEST(SvgPage, ACroppedPageHoldsItsText) {
  if (!test::haveRsvgConvert()) GTEST_SKIP() << "rsvg-convert is not installed";
  test::TempDir dir;
  struct Case {
    const char *text;
    int font, horizontal, vertical;
    Point base, up;
    bool effects;
  };
  // Wide letters would spill over if the estimate were too small, and narrow ones would leave too
  // much room if it were too large. The base and up vectors also turn the text by 90 and 45
  // degrees, where the box must follow the rotated line, and the last string has accents above its
  // capitals.
  const Case cases[] = {
      {"Wide MWM words", 1, 1, 4, {1000, 0}, {0, 1000}, false},
      {"illicit lilt", 2, 2, 1, {1000, 0}, {0, 1000}, false},
      {"Mixed Text 123", 3, 3, 5, {0, 1000}, {-1000, 0}, true},
      {"\xc0ngstr\xf6m \xc9t\xe9", 4, 1, 3, {707, 707}, {-707, 707}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    auto draw = [&](TestPicture &p) {
      p.setFontList({"Swiss:Helvetica", "Swiss:Helvetica Bold", "Roman:Tms Rmn", "Modern:Courier"});
      devices::PictureState &a = p.state();
      a.text.font = c.font;
      a.text.height = 60;
      a.text.horizontalAlignment = c.horizontal;
      a.text.verticalAlignment = c.vertical;
      a.text.base = statePoint(c.base);
      a.text.up = statePoint(c.up);
      // Shadow, underline and outline all put ink outside the plain letters, so the estimate has
      // to allow for each of them.
      a.text.shadow = {c.effects, 8};
      a.text.underline = {c.effects, 2};
      a.text.outline = {c.effects, 4};
      p.text({500, 400}, c.text);
    };
    const auto [wholePng, cropPng] = renderWholeAndCropped(dir, {0, 0}, {1000, 800}, draw);
    ASSERT_TRUE(wholePng.rendered && cropPng.rendered) << wholePng.error << cropPng.error;
    const Ink wholeInk = inkOf(wholePng), cropInk = inkOf(cropPng);
    EXPECT_NEAR(cropInk.sum, wholeInk.sum, wholeInk.sum * 1e-4) << "letters were cut off";
    const double inkWidth = wholeInk.right - wholeInk.left + 1, inkHeight = wholeInk.bottom - wholeInk.top + 1;
    // The limit is on the area, not on each side: ink of 400 by 50 pixels allows a page of up to
    // 50,000 pixels.
    EXPECT_LE(cropPng.width * cropPng.height, 2.5 * inkWidth * inkHeight) << "far more room than the text takes";
  }
}

}  // namespace
}  // namespace img::svg
