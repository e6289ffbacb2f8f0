/*
 * Drives a picture through drawing calls and checks the SVG text it writes. A typical test sets an
 * extent, changes the drawing state through the reference that state() returns, draws, and then
 * compares an attribute of the newest element or a fragment of the whole document. State is read
 * when an element is drawn, so attributes must be set before the call they are meant for, and they
 * stay in force for later calls. The later tests cover the document as a whole: a golden file,
 * output streamed to a callback, definitions placed ahead of their use, and extents that change
 * between elements.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/svg_device/test_picture.h"
#include "support/temp_dir.h"

namespace img::svg {
namespace {

bool has(const std::string &document, const std::string &part) { return document.find(part) != std::string::npos; }

// Each search resumes one character after the last match, so overlapping matches would count too.
// An empty document gives 0.
size_t countOf(const std::string &document, const std::string &part) {
  size_t n = 0;
  for (size_t at = document.find(part); at != std::string::npos; at = document.find(part, at + 1)) ++n;
  return n;
}

// The last element of the document's body: the one just drawn.
std::string lastElement(const TestPicture &p) {
  // Searching backwards for the self-closing end skips closing tags such as </g> and </svg>, which
  // do not end in "/>". The result starts at the '<' and includes the "/>" but not the newline
  // after it. A call that draws nothing therefore leaves the previous element as the answer.
  std::string doc = p.document();
  size_t end = doc.rfind("/>\n");
  size_t start = doc.rfind("\n<", end);
  return doc.substr(start + 1, end + 2 - start - 1);
}

// The value of attribute `name` in `element`.
std::string attribute(const std::string &element, const std::string &name) {
  // The leading space keeps "width" from matching inside "stroke-width". The 3 added below stands
  // for that space, the '=' and the opening quote. A missing attribute gives an empty string, so
  // comparing with "" checks that it was not written.
  size_t at = element.find(' ' + name + "=\"");
  if (at == std::string::npos) return {};
  at += name.size() + 3;
  return element.substr(at, element.find('"', at) - at);
}

TestPicture pictureOf(Point first, Point second) {
  TestPicture p;
  p.setExtent(first, second);
  return p;
}

TEST(SvgPicture, PlacesTheExtentUprightOnThePage) {
  struct Case {
    Point first, second;
    int mode;
    double factor;
    const char *size;       // the root's width and height
    const char *viewBox;
    const char *transform;  // of the picture's group; "" when there is none
  };
  // The first point is the lower left corner of the page and the second the upper right. With {0,
  // 0} to {1000, 800}, y runs up the page and is written as 800 - y; with {0, 800} to {1000, 0} it
  // already runs down and needs no group. In mode 1 the factor is millimetres per unit, 1000 *
  // 0.254 = 254, and a negative factor falls back to plain units. The full 16-bit range spans
  // 65535, which no longer fits 16 bits signed, and an extent without area still gets a page of 1
  // by 1.
  const Case cases[] = {
      {{0, 0}, {1000, 800}, 2, 1, "width=\"1000\" height=\"800\"", "0 0 1000 800", "matrix(1 0 0 -1 0 800)"},
      {{0, 800}, {1000, 0}, 2, 1, "width=\"1000\" height=\"800\"", "0 0 1000 800", ""},
      {{100, 900}, {1100, 100}, 2, 1, "width=\"1000\" height=\"800\"", "0 0 1000 800", "matrix(1 0 0 1 -100 -100)"},
      {{0, 0}, {1000, 800}, 1, 0.254, "width=\"254mm\" height=\"203.2mm\"", "0 0 1000 800", "matrix(1 0 0 -1 0 800)"},
      {{0, 0}, {1000, 800}, 1, -3, "width=\"1000\" height=\"800\"", "0 0 1000 800", "matrix(1 0 0 -1 0 800)"},
      {{1000, 0}, {0, 800}, 2, 1, "width=\"1000\" height=\"800\"", "0 0 1000 800", "matrix(-1 0 0 -1 1000 800)"},
      {{-32768, -32768}, {32767, 32767}, 2, 1, "width=\"65535\" height=\"65535\"", "0 0 65535 65535",
       "matrix(1 0 0 -1 32768 32767)"},
      {{5, 5}, {5, 5}, 2, 1, "width=\"1\" height=\"1\"", "0 0 1 1", "matrix(1 0 0 -1 -5 5)"},
  };
  for (const Case &c : cases) {
    TestPicture p = pictureOf(c.first, c.second);
    p.setScaling(c.mode, c.factor);
    std::string doc = p.document();
    SCOPED_TRACE(doc);
    EXPECT_TRUE(has(doc, std::string("version=\"1.1\" ") + c.size + " viewBox=\"" + c.viewBox + "\">"));
    // An empty string in the table stands for an extent that needs no transform, and then no group
    // may be written at all.
    if (*c.transform)
      EXPECT_TRUE(has(doc, std::string("<g transform=\"") + c.transform + "\">"));
    else
      EXPECT_FALSE(has(doc, "<g"));
  }
}

TEST(SvgPicture, PaintsTheBackgroundAndLooksColoursUpInTheTable) {
  TestPicture p = pictureOf({0, 0}, {100, 100});
  p.setBackground({1, 2, 3});
  // Loaded at 16, the two entries become indices 16 and 17: #0a141e and #28323c. Loaded at 255,
  // the first replaces 255. Loaded at -1, the second lands on 0.
  const Rgb table[] = {{10, 20, 30}, {40, 50, 60}};
  p.setColors(16, table);
  p.setColors(255, table);    // the second colour has no index: dropped
  p.setColors(-1, table);     // the first has none: dropped; the second becomes index 0
  // This is a reference into the picture, so each assignment through it changes how the next
  // element is drawn.
  devices::PictureState &a = p.state();
  a.fill.interiorStyle = DRV_INTERIOR_SOLID;
  std::string doc = p.document();
  EXPECT_TRUE(has(doc, "<rect width=\"100\" height=\"100\" fill=\"#010203\"/>"));
  struct Case {
    int index;
    const char *fill;
  };
  // Indices beyond the table wrap onto it, as the driver's colour table does.
  for (Case c : {Case{17, "#28323c"}, Case{0, "#28323c"}, Case{2, "#ff0000"}, Case{255, "#0a141e"},
                 Case{254, "#000000"}, Case{256 + 17, "#28323c"}, Case{-1, "#0a141e"}}) {
    // The index is taken modulo 256: 256 + 17 = 273 gives entry 17, and -1 gives entry 255.
    a.fill.color = static_cast<int16_t>(c.index);
    p.rectangle({0, 0}, {10, 10});
    EXPECT_EQ(attribute(lastElement(p), "fill"), c.fill) << c.index;
  }
}

TEST(SvgPicture, DrawsArcsFromTheirVectorsCounterClockwise) {
  struct Case {
    Point start, end;
    int closeType;
    const char *d;
  };
  // The vectors give directions from the centre and their length does not matter: {866, 500} on a
  // radius of 100 starts at 86.6, 50. From {1000, 0} to {0, -1000} is a counter-clockwise turn of
  // 270 degrees, more than half, so the large-arc flag is 1. Equal directions mean a full circle,
  // written as two halves because an SVG arc whose end points coincide draws nothing. Close type
  // -1 leaves the arc open, 0 closes it through the centre and 1 closes it with a chord.
  const Case cases[] = {
      {{1000, 0}, {0, 1000}, -1, "M100 0A100 100 0 0 1 0 100"},
      {{0, 1000}, {1000, 0}, -1, "M0 100A100 100 0 1 1 100 0"},
      {{866, 500}, {-866, 499}, -1, "M86.6 50A100 100 0 0 1 -86.65 49.93"},
      {{5, 0}, {1000, 0}, -1, "M100 0A100 100 0 0 1 -100 0A100 100 0 0 1 100 0"},
      {{0, 0}, {0, 0}, -1, "M100 0A100 100 0 0 1 -100 0A100 100 0 0 1 100 0"},
      {{1000, 0}, {0, -1000}, 0, "M100 0A100 100 0 1 1 0 -100L0 0Z"},
      {{1000, 0}, {-1000, 0}, 1, "M100 0A100 100 0 0 1 -100 0Z"},
  };
  for (const Case &c : cases) {
    TestPicture p = pictureOf({-200, -200}, {200, 200});
    p.circularArc({0, 0}, c.start, c.end, 100, c.closeType);
    EXPECT_EQ(attribute(lastElement(p), "d"), c.d);
  }
}

TEST(SvgPicture, DrawsEllipticalArcsInTheDirectionOfTheirConjugateDiameters) {
  // A picture whose y grows downward sends the second endpoint above the centre and the
  // vectors with y negated: the arc turns from the first endpoint toward the second.
  TestPicture down = pictureOf({0, 500}, {500, 0});
  // The sweep flag is 0 here because the turn from (200, 0) to (0, -100) runs toward negative y.
  down.ellipticalArc({0, 0}, {200, 0}, {0, -100}, {1000, 0}, {0, -1000}, -1);
  EXPECT_EQ(attribute(lastElement(down), "d"), "M200 0A200 100 0 0 0 0 -100");
  // The second endpoint equals the centre, so the ellipse has no height. The last element must
  // still be the arc of the call before.
  down.ellipticalArc({0, 0}, {200, 0}, {0, 0}, {1000, 0}, {0, -1000}, -1);
  EXPECT_EQ(attribute(lastElement(down), "d"), "M200 0A200 100 0 0 0 0 -100") << "a flat ellipse draws nothing";
}

TEST(SvgPicture, DrawsEllipsesWhoseOutlinePassesThroughTheConjugatePoints) {
  struct Case {
    Point first, second;  // around the centre (100, 50)
  };
  // In the second case the vectors from the centre are (100, 100) and (-50, 50): perpendicular,
  // but turned by 45 degrees. In the third they are (100, 0) and (50, 50), which are not
  // perpendicular, so the ellipse's axes have to be computed from them and cannot be read off the
  // points.
  for (Case c : {Case{{200, 50}, {100, 100}}, Case{{200, 150}, {50, 100}}, Case{{200, 50}, {150, 100}},
                 Case{{100, 10}, {300, 50}}}) {
    TestPicture p = pictureOf({0, 0}, {400, 400});
    p.ellipse({100, 50}, c.first, c.second);
    std::string e = lastElement(p);
    SCOPED_TRACE(e);
    double rx = std::stod(attribute(e, "rx")), ry = std::stod(attribute(e, "ry"));
    double angle = 0;
    // Skips the 7 characters of "rotate("; stod then stops at the first character after the angle.
    // Without a transform the axes lie along x and y and the angle stays 0.
    if (std::string t = attribute(e, "transform"); !t.empty()) angle = std::stod(t.substr(7));
    angle *= M_PI / 180;
    // The points centre + cos(t) A + sin(t) B lie on the written ellipse.
    double ax = c.first.x - 100, ay = c.first.y - 50, bx = c.second.x - 100, by = c.second.y - 50;
    // Steps of 0.5 up to 6.3 take 13 samples around the full turn of about 6.28.
    for (double t = 0; t < 6.3; t += 0.5) {
      double x = std::cos(t) * ax + std::sin(t) * bx, y = std::cos(t) * ay + std::sin(t) * by;
      // Turns the point back by the ellipse's angle, so that u and v lie along rx and ry and the
      // plain ellipse equation must give 1. The tolerance leaves room for the rounding of the
      // written numbers.
      double u = x * std::cos(angle) + y * std::sin(angle), v = -x * std::sin(angle) + y * std::cos(angle);
      EXPECT_NEAR(u * u / (rx * rx) + v * v / (ry * ry), 1, 0.01) << t;
    }
  }
}

TEST(SvgPicture, PaintsEachInteriorStyleAndTheEdge) {
  struct Case {
    int style;
    bool edge;
    const char *fill;
    const char *stroke;  // "" for none
  };
  // A hollow interior strokes the outline in the fill colour, and the unknown style 9 is drawn the
  // same way. An empty interior has no outline unless the edge is visible. Each picture is new, so
  // its first definition is numbered 1: p1 for a pattern, h1 for a hatch.
  const Case cases[] = {
      {DRV_INTERIOR_HOLLOW, false, "none", "#ff0000"}, {DRV_INTERIOR_SOLID, false, "#ff0000", ""},  {DRV_INTERIOR_PATTERN, false, "url(#p1)", ""},
      {DRV_INTERIOR_HATCH, false, "url(#h1)", ""},     {DRV_INTERIOR_EMPTY, false, "none", ""},    {9, false, "none", "#ff0000"},
      {DRV_INTERIOR_SOLID, true, "#ff0000", "#0000ff"}, {DRV_INTERIOR_EMPTY, true, "none", "#0000ff"},
  };
  for (const Case &c : cases) {
    TestPicture p = pictureOf({0, 0}, {800, 800});
    devices::PictureState &a = p.state();
    a.fill.interiorStyle = c.style;
    a.fill.color = 2;
    a.edge.visible = c.edge;
    a.edge.color = 4;
    a.edge.width = 10;
    a.edge.type = 2;
    p.polygon(std::vector<Point>{{0, 0}, {100, 0}, {50, 80}});
    std::string e = lastElement(p);
    SCOPED_TRACE(e);
    EXPECT_EQ(attribute(e, "d"), "M0 0L100 0L50 80Z");
    EXPECT_EQ(attribute(e, "fill-rule"), "evenodd");
    EXPECT_EQ(attribute(e, "fill"), c.fill);
    EXPECT_EQ(attribute(e, "stroke"), c.stroke);
    if (c.edge) {
      EXPECT_EQ(attribute(e, "stroke-width"), "10");
      // Edge type 2 is a dash of 6 widths and a gap of 3, so a width of 10 gives 60,30.
      EXPECT_EQ(attribute(e, "stroke-dasharray"), "60,30") << "the edge type, scaled to the edge width";
    } else if (*c.stroke) {
      EXPECT_EQ(attribute(e, "stroke-width"), "1") << "a hairline";
    }
  }
}

TEST(SvgPicture, FillsPatternsFromTheTableInTheFillColourOverTheAuxiliaryColour) {
  // One byte a row, with the highest bit as the leftmost column. 0xFF is a run of 8, 0x81 sets
  // columns 0 and 7, and 0x0F in the last row is a run of 4 from column 4. Each run becomes one
  // subpath of the expected path.
  const uint8_t rows[] = {0xFF, 0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F};
  // Draws with pattern index 17 after `load` has had its chance to define it, and returns the
  // definition without its closing tag. The index, colours and extent are the same for each call,
  // so results differ only through the loaded entry and the transparency.
  auto patternOf = [&](bool transparent, auto load) {
    TestPicture p = pictureOf({0, 512}, {512, 0});  // a cell of 1 unit
    load(p);
    devices::PictureState &a = p.state();
    a.fill.interiorStyle = DRV_INTERIOR_PATTERN;
    a.fill.pattern = 17;
    a.fill.color = 3;
    a.fill.auxiliaryColor = 6;
    a.fill.transparent = transparent;
    p.rectangle({0, 0}, {100, 100});
    p.rectangle({200, 0}, {300, 100});  // the same look: one definition
    std::string doc = p.document();
    EXPECT_EQ(countOf(doc, "<pattern"), 1u);
    return doc.substr(doc.find("<pattern"), doc.find("</pattern>") - doc.find("<pattern"));
  };
  std::string opaque = patternOf(false, [&](TestPicture &p) { p.setPattern(17, 8, 8, rows); });
  EXPECT_EQ(opaque,
            "<pattern id=\"p1\" patternUnits=\"userSpaceOnUse\" width=\"8\" height=\"8\">"
            "<rect width=\"8\" height=\"8\" fill=\"#ffff00\"/>"
            "<path d=\"M0 0h8v1h-8zM0 1h1v1h-1zM7 1h1v1h-1zM4 7h4v1h-4z\" fill=\"#00ff00\"/>");
  std::string clear = patternOf(true, [&](TestPicture &p) { p.setPattern(17, 8, 8, rows); });
  EXPECT_FALSE(has(clear, "<rect")) << "a transparent pattern leaves its background clear";

  // Entries that do not make a bitmap are dropped: the index keeps the device's own look.
  std::string own = patternOf(false, [](TestPicture &) {});
  EXPECT_NE(own, opaque);
  // The last pair, 16 by 8, needs two bytes a row and so 16 bytes, twice what `rows` holds.
  for (auto bad : {std::vector<int>{0, 8}, {8, 0}, {257, 8}, {8, 257}, {16, 8}}) {
    std::string got = patternOf(false, [&](TestPicture &p) { p.setPattern(17, bad[0], bad[1], rows); });
    EXPECT_EQ(got, own) << bad[0] << 'x' << bad[1];
  }
  // A wider entry: 12 columns, two bytes a row.
  const uint8_t wide[] = {0xFF, 0xF0, 0x80, 0x10};
  std::string twelve = patternOf(false, [&](TestPicture &p) { p.setPattern(17, 12, 2, wide); });
  EXPECT_TRUE(has(twelve, "width=\"12\" height=\"2\"")) << twelve;
  EXPECT_TRUE(has(twelve, "d=\"M0 0h12v1h-12zM0 1h1v1h-1zM11 1h1v1h-1z\"")) << twelve;
}

TEST(SvgPicture, TurnsPatternsAndHatchesUprightOnTheirPage) {
  TestPicture up = pictureOf({0, 0}, {512, 512});
  up.state().fill.interiorStyle = DRV_INTERIOR_HATCH;
  up.state().fill.hatch = 3;
  up.circle({100, 100}, 50);
  // The group around a y-up picture flips everything inside it, the hatch included. The scale(1
  // -1) flips the hatch back, so its slant on the page does not depend on the direction of y.
  EXPECT_TRUE(has(up.document(), "patternTransform=\"scale(1 -1) rotate(-45)\""));
  TestPicture down = pictureOf({0, 512}, {512, 0});
  down.state().fill.interiorStyle = DRV_INTERIOR_HATCH;
  down.state().fill.hatch = 5;
  down.state().fill.transparent = true;
  down.circle({100, 100}, 50);
  // With y already downward and a hatch that needs no rotation, no patternTransform is written.
  // The exact match also shows that a transparent hatch has no background rect.
  std::string doc = down.document();
  EXPECT_TRUE(has(doc, "<pattern id=\"h1\" patternUnits=\"userSpaceOnUse\" width=\"8\" height=\"8\">"
                       "<path d=\"M0 4H8M4 0V8\" stroke=\"#000000\" stroke-width=\"0.64\"/></pattern>"))
      << doc;
}

TEST(SvgPicture, KeepsHatchesForLaterPicturesOnlyWhereNothingTheyShowDiffers) {
  // Hatch definitions are kept for the process's pictures: a later picture whose hatch
  // differs in any one thing still gets its own.
  struct Case {
    int hatch, color, auxiliary;
    bool transparent;
    int16_t extent;  // the picture's size: the spacing and the stroke follow it
    bool upright;    // its y runs up the page
    const char *shows;
  };
  // Each later row differs from the first in one field. The spacing is 1/64 of the extent, 8 for
  // 512 and 16 for 1024, and the stroke is 1/800 of it, 512 / 800 = 0.64.
  const Case cases[] = {
      {5, 1, 0, false, 512, false, "<path d=\"M0 4H8M4 0V8\" stroke=\"#000000\" stroke-width=\"0.64\"/>"},
      {5, 2, 0, false, 512, false, "stroke=\"#ff0000\""},
      {5, 1, 6, false, 512, false, "<rect width=\"8\" height=\"8\" fill=\"#ffff00\"/>"},
      {5, 1, 0, true, 512, false, "<pattern id=\"h1\" patternUnits=\"userSpaceOnUse\" width=\"8\" height=\"8\"><path"},
      {5, 1, 0, false, 1024, false, "width=\"16\" height=\"16\""},
      {5, 1, 0, false, 512, true, "patternTransform=\"scale(1 -1)\""},
      {3, 1, 0, false, 512, false, "patternTransform=\"rotate(-45)\""},
  };
  auto draw = [](const Case &c) {
    // Swapping the y of the two corners turns the picture's y axis and leaves its size alone.
    TestPicture p = c.upright ? pictureOf({0, 0}, {c.extent, c.extent}) : pictureOf({0, c.extent}, {c.extent, 0});
    devices::PictureState &a = p.state();
    a.fill.interiorStyle = DRV_INTERIOR_HATCH;
    a.fill.hatch = c.hatch;
    a.fill.color = c.color;
    a.fill.auxiliaryColor = c.auxiliary;
    a.fill.transparent = c.transparent;
    p.rectangle({0, 0}, {100, 100});
    const std::string doc = p.document();
    return doc.substr(doc.find("<pattern"), doc.find("</pattern>") - doc.find("<pattern"));
  };
  // Drawn ahead of the others, so that its definition is already kept when they ask for theirs.
  const std::string first = draw(cases[0]);
  for (const Case &c : cases) {
    const std::string definition = draw(c);
    EXPECT_TRUE(has(definition, c.shows)) << definition;
    // Compares addresses, so the loop must go over `cases` by reference; with copies the first row
    // would be compared with itself and fail.
    if (&c != &cases[0]) {
      EXPECT_NE(definition, first);
    }
  }
  // After all the variants the first look must come back unchanged, so none of them may replace
  // it.
  EXPECT_EQ(draw(cases[0]), first);
}

TEST(SvgPicture, DrawsLinesWithTheirTypeWidthAndEnds) {
  TestPicture p = pictureOf({0, 0}, {800, 800});
  devices::PictureState &a = p.state();
  // For an extent of 800 a hairline is 1 unit wide. The dashes are multiples of the width drawn,
  // so type 3 gives 1,2 although the width set is 0.
  a.line.color = 2;
  a.line.width = 0;
  a.line.type = 3;
  p.polyline(std::vector<Point>{{0, 0}, {100, 0}});
  std::string e = lastElement(p);
  EXPECT_EQ(attribute(e, "stroke-width"), "1") << "no width is a hairline";
  EXPECT_EQ(attribute(e, "stroke-dasharray"), "1,2");
  EXPECT_EQ(attribute(e, "fill"), "none");

  a.line.width = 4;
  a.line.type = 1;
  a.startEnd = {DRV_END_ROUND};
  a.finishEnd = {DRV_END_ROUND};
  p.polyline(std::vector<Point>{{0, 0}, {100, 0}});
  e = lastElement(p);
  EXPECT_EQ(attribute(e, "stroke-linecap"), "round");
  EXPECT_EQ(attribute(e, "stroke-dasharray"), "");

  // Arrows: heads of their own with the tip on each end point, the line cut back into them.
  // Three widths long and as wide (the extent's 1/160 is less here).
  a.startEnd = {DRV_END_ARROW, 2, 1};
  a.finishEnd = {DRV_END_ARROW, 2, 1};
  // Width 4 makes a head 12 long that reaches 6 to each side. The line stops 6 short of each tip,
  // halfway into the head, so the blunt end of the stroke stays hidden and no gap opens between
  // line and head.
  p.polyline(std::vector<Point>{{0, 0}, {100, 0}, {100, 100}});
  std::string doc = p.document();
  EXPECT_TRUE(has(doc, "<path d=\"M6 0L100 0L100 94\" fill=\"none\" stroke=\"#ff0000\" stroke-width=\"4\"/>\n"
                       "<path d=\"M0 0L12 -6L12 6zM100 100L94 88L106 88z\" fill=\"#ff0000\"/>\n"))
      << doc;
  EXPECT_FALSE(has(doc, "<marker"));

  // An open arc: the head on its end point, pointing along it; the arc cut back by 6 along it.
  a.startEnd = {};
  // The arrow at the finish is still set from the call above. Cutting 6 off an arc of radius 100
  // turns its end back by 0.06 radians, to 100 * sin(0.06) = 6 and 100 * cos(0.06) = 99.82.
  p.circularArc({0, 0}, {1000, 0}, {0, 1000}, 100, -1);
  doc = p.document();
  EXPECT_TRUE(has(doc, "<path d=\"M100 0A100 100 0 0 1 6 99.82\" fill=\"none\" stroke=\"#ff0000\" stroke-width=\"4\"/>\n"
                       "<path d=\"M0 100L11.81 93.63L12.18 105.62z\" fill=\"#ff0000\"/>"))
      << doc;

  // Different ends: a butt line with a round marker at the round end.
  a.startEnd = {DRV_END_ROUND};
  a.finishEnd = {DRV_END_SQUARE};
  p.polyline(std::vector<Point>{{0, 0}, {100, 0}});
  e = lastElement(p);
  // SVG has a single stroke-linecap for both ends of a path, so it is left out when the ends
  // differ, and the round end is a marker of radius 2, half the line width.
  EXPECT_EQ(attribute(e, "stroke-linecap"), "");
  EXPECT_EQ(attribute(e, "marker-start"), "url(#a1)");
  EXPECT_EQ(attribute(e, "marker-end"), "");
  EXPECT_TRUE(has(p.document(), "<circle cx=\"2\" cy=\"2\" r=\"2\" fill=\"#ff0000\"/>"));
}

TEST(SvgPicture, DrawsEachMarkerTypeAtTheMarkerSize) {
  struct Case {
    int type;
    const char *d;
    bool filled;
  };
  // Sizes are full widths: 20 gives outlines that reach 10 from the point. The dot of type 1 has a
  // radius of an eighth of the size, 2.5, and the diagonal cross ends 10 * cos(45 degrees) = 7.07
  // away on each axis.
  const Case cases[] = {
      {1, "M97.5 100a2.5 2.5 0 1 0 5 0a2.5 2.5 0 1 0 -5 0z", true},
      {2, "M90 100L110 100M100 90L100 110", false},
      {4, "M90 100a10 10 0 1 0 20 0a10 10 0 1 0 -20 0z", false},
      {5, "M92.93 92.93L107.07 107.07M92.93 107.07L107.07 92.93", false},
      {-18, "M90 90L110 90L110 110L90 110z", false},
      {-11, "M100 90L110 100L100 110L90 100z", false},
      {-3, "M100 110L110 90L90 90z", false},  // pointing up the page: y grows upward here
  };
  for (const Case &c : cases) {
    TestPicture p = pictureOf({0, 0}, {800, 800});
    p.state().marker.type = c.type;
    p.state().marker.size = 20;
    p.state().marker.color = 4;
    p.polymarker(std::vector<Point>{{100, 100}});
    std::string e = lastElement(p);
    EXPECT_EQ(attribute(e, "d"), c.d) << c.type;
    // The marker colour goes to the fill of a filled marker and to the stroke of an outlined one.
    EXPECT_EQ(attribute(e, c.filled ? "fill" : "stroke"), "#0000ff") << c.type;
  }
  TestPicture p = pictureOf({0, 0}, {800, 800});
  p.state().marker.type = 2;
  p.state().marker.size = 20;
  p.polymarker(std::vector<Point>{{0, 0}, {50, 50}});
  EXPECT_EQ(attribute(lastElement(p), "d"), "M-10 0L10 0M0 -10L0 10M40 50L60 50M50 40L50 60") << "one path for all";
  // 1/200 of 800 is 4, so a size of 1 is raised to 4 and the arms reach 2 from the point.
  p.state().marker.size = 1;
  p.polymarker(std::vector<Point>{{0, 0}});
  EXPECT_EQ(attribute(lastElement(p), "d"), "M-2 0L2 0M0 -2L0 2") << "the smallest marker is 1/200 of the extent";
}

TEST(SvgPicture, DrawsRectanglesCirclesAndRoundedRectangles) {
  TestPicture p = pictureOf({0, 0}, {800, 800});
  p.state().fill.interiorStyle = DRV_INTERIOR_SOLID;
  // The corners may come in either order; the smaller x and y become the rectangle's origin, since
  // SVG allows no negative width or height.
  p.rectangle({300, 200}, {100, 50});
  EXPECT_TRUE(has(lastElement(p), "<rect x=\"100\" y=\"50\" width=\"200\" height=\"150\""));
  p.circle({40, 50}, 65535);
  EXPECT_TRUE(has(lastElement(p), "<circle cx=\"40\" cy=\"50\" r=\"65535\""));
  p.roundedRectangle({0, 0}, {95, -47}, {9, 4});
  EXPECT_TRUE(has(lastElement(p), "<rect x=\"0\" y=\"-47\" width=\"95\" height=\"47\" rx=\"9\" ry=\"4\""));
  // Half the side is the limit: both 90, taken without its sign, and 40 become 5 in a square of
  // 10.
  p.roundedRectangle({0, 0}, {10, 10}, {-90, 40});
  EXPECT_TRUE(has(lastElement(p), "rx=\"5\" ry=\"5\"")) << "radii are kept within the rectangle";
}

// Compares the whole document byte for byte, so a change in element order, number format or
// whitespace fails here until the golden file is changed with it. The drawing state carries over
// from one call to the next, so the order of the assignments matters too.
TEST(SvgPicture, WritesTheSamePictureAsTheGoldenDocument) {
  TestPicture p;
  p.setName("Golden");
  p.setExtent({0, 0}, {200, 100});
  p.setScaling(1, 0.5);
  p.setBackground({250, 250, 240});
  p.setFontList({"Swiss:Helvetica", "Roman:Tms Rmn Bold"});
  devices::PictureState &a = p.state();
  a.line.color = 4;
  a.line.width = 2;
  a.line.type = 2;
  p.polyline(std::vector<Point>{{10, 10}, {60, 40}, {110, 10}});
  a.fill.interiorStyle = DRV_INTERIOR_SOLID;
  a.fill.color = 6;
  a.edge.visible = true;
  a.edge.color = 1;
  p.polygon(std::vector<Point>{{120, 10}, {190, 10}, {155, 60}});
  a.edge.visible = false;
  a.fill.interiorStyle = DRV_INTERIOR_HATCH;
  a.fill.hatch = 6;
  a.fill.color = 2;
  p.ellipse({40, 75}, {70, 75}, {40, 90});
  a.fill.interiorStyle = DRV_INTERIOR_PATTERN;
  a.fill.pattern = 2;
  p.circularArc({110, 70}, {1000, 0}, {0, 1000}, 25, 0);
  a.marker.type = 3;
  a.marker.size = 8;
  p.polymarker(std::vector<Point>{{180, 80}});
  a.text.height = 9;
  a.text.font = 2;
  a.text.color = 1;
  a.text.horizontalAlignment = 2;
  // The byte \xe9 is an accented e in a single-byte character set, and the text also holds
  // characters that XML needs escaped.
  p.text({100, 88}, "Caf\xe9 & <GEM>");
  std::string golden = test::readFile(IMG_SOURCE_DIR "/tests/svg_device/golden/small.svg");
  EXPECT_EQ(p.document(), golden);
  // Asking for the document must not change it, so a second call gives the same bytes.
  EXPECT_EQ(p.document(), p.document());
}

// Every url(#id) of the document refers to a definition written before it.
void expectDefinitionsBeforeTheirUse(const std::string &document) {
  // Maps each id to the position where it is defined. The insertion fails for an id already
  // present, which is how a duplicate is noticed.
  std::map<std::string, size_t> defined;
  // The raw strings need the delimiter `re`: the first pattern contains )" and would end a plain
  // raw string early.
  const std::regex id(R"re( id="([^"]+)")re"), use(R"re(url\(#([^)]+)\))re");
  for (auto at = std::sregex_iterator(document.begin(), document.end(), id); at != std::sregex_iterator(); ++at)
    EXPECT_TRUE(defined.emplace((*at)[1], static_cast<size_t>(at->position())).second) << "id " << (*at)[1] << " twice";
  size_t uses = 0;
  for (auto at = std::sregex_iterator(document.begin(), document.end(), use); at != std::sregex_iterator(); ++at, ++uses) {
    const auto definition = defined.find((*at)[1]);
    // Stops this helper at the first undefined id, because the next line reads through the
    // iterator. The calling test carries on.
    ASSERT_NE(definition, defined.end()) << (*at)[1];
    EXPECT_LT(definition->second, static_cast<size_t>(at->position())) << (*at)[1];
  }
  // Without this a document that refers to nothing would pass unchecked.
  EXPECT_GT(uses, 0u);
}

// Many elements, patterns and hatches in many colours among them, more than the buffer holds.
void drawMany(TestPicture &p) {
  // The y-up extent puts every element inside a group, so the document ends by closing one.
  p.setExtent({0, 0}, {1000, 1000});
  devices::PictureState &a = p.state();
  for (int i = 0; i < 6000; ++i) {
    // Takes hatch, pattern and solid in turn. The colour i % 256 and the auxiliary colour i / 256
    // together identify i, so no two of the 4000 hatched or patterned fills look the same and
    // definitions keep coming throughout the drawing.
    a.fill.interiorStyle = i % 3 == 0 ? DRV_INTERIOR_HATCH : i % 3 == 1 ? DRV_INTERIOR_PATTERN : DRV_INTERIOR_SOLID;
    a.fill.color = static_cast<int16_t>(i % 256);
    a.fill.auxiliaryColor = static_cast<int16_t>(i / 256);
    a.fill.hatch = static_cast<int16_t>(1 + i % 6);
    a.fill.pattern = 1 + i % 16;
    p.rectangle({i % 900, i % 700}, {i % 900 + 50, i % 700 + 40});
    p.polyline(std::vector<Point>{{0, i % 1000}, {1000, 1000 - i % 1000}});
  }
}

TEST(SvgPicture, WritesItsDocumentAsItDrawsThroughABufferOfFixedSize) {
  for (bool crop : {false, true}) {
    SCOPED_TRACE(crop ? "cropped" : "whole page");
    std::string streamed;
    size_t writes = 0, largest = 0;
    // The callback copies the bytes it is given and records how many writes there were and how
    // large the largest was.
    TestPicture p([&](std::string_view bytes) {
      streamed += bytes;
      ++writes;
      largest = std::max(largest, bytes.size());
    });
    p.setPage({.crop = crop});
    drawMany(p);
    if (crop) {
      // The root's size and viewBox depend on what is drawn, so a cropped picture can write
      // nothing before finish().
      EXPECT_EQ(streamed, "") << "a cropped page waits for its prologue";
    } else {
      EXPECT_GT(streamed.size(), 1024 * 1024u) << "written while drawing";
    }
    ASSERT_TRUE(p.finish());
    EXPECT_LE(largest, 2 * Picture::kBufferSize);
    EXPECT_GT(writes, 10u);
    // The same document as a picture that keeps it.
    TestPicture kept;
    kept.setPage({.crop = crop});
    drawMany(kept);
    // Compared inside EXPECT_TRUE so that a failure does not print two documents of more than a
    // megabyte each.
    EXPECT_TRUE(streamed == kept.document());
    expectDefinitionsBeforeTheirUse(streamed);
    // The closing tags with their newlines are 12 characters long, so nothing may follow them.
    EXPECT_EQ(streamed.rfind("</g>\n</svg>\n"), streamed.size() - 12);
  }
}

TEST(SvgPicture, PlacesEachElementByTheExtentInForceWhenItIsDrawn) {
  TestPicture p;
  p.setExtent({0, 0}, {100, 100});
  p.rectangle({10, 10}, {20, 20});
  p.setExtent({0, 100}, {100, 0});  // y now downward: no group
  p.rectangle({30, 30}, {40, 40});
  // The page stays that of the first element. This rectangle is placed by its own extent, at 200 -
  // 60 = 140 down the page, which is outside the viewBox of 100.
  p.setExtent({0, 0}, {200, 200});
  p.rectangle({50, 50}, {60, 60});
  const std::string doc = p.document();
  EXPECT_TRUE(has(doc, "viewBox=\"0 0 100 100\""));  // the page of the first element
  EXPECT_TRUE(has(doc, "<g transform=\"matrix(1 0 0 -1 0 100)\">\n<rect x=\"10\" y=\"10\" width=\"10\" height=\"10\""));
  EXPECT_TRUE(has(doc, "</g>\n<rect x=\"30\" y=\"30\""));
  EXPECT_TRUE(has(doc, "<g transform=\"matrix(1 0 0 -1 0 200)\">\n<rect x=\"50\""));
  // Each change of extent must close the group before it, if there was one.
  EXPECT_EQ(countOf(doc, "<g "), countOf(doc, "</g>"));
}

}  // namespace
}  // namespace img::svg
