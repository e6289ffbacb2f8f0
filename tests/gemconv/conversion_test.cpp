// gemconv converts generated metafiles into pictures that render at their size and upright,
// gives the same bytes whichever way the input is handed over, writes traces and whole
// folders, and keeps one tiny picture exactly as it was.
#include <gtest/gtest.h>

#include <string>

#include "gemconv_run.h"
#include "support/gem_drawing.h"

namespace {

using namespace img::test;

// Every element kind, then text in every alignment, each at another rotation.
std::string everyElement(bool yDown, int16_t millimetres) {
  // Only the header depends on yDown, the coordinates are the same either way. One of the two
  // pictures is therefore upside down, which does not matter to callers that compare bytes or
  // sizes.
  Drawing d(pictureHeader(3000, 2000, millimetres, yDown));
  d.lineWidth(10).lineColour(kBlack).edges(true);
  d.polyline({{100, 100}, {400, 300}, {100, 500}});
  // Places the six marker types side by side at x = 510 to 810, between the polyline and the
  // filled area. The cast is needed because the sum is an int and braces do not allow it to
  // narrow.
  for (int16_t type = 1; type <= 6; ++type)
    d.markerType(type).markerHeight(40).polymarker({{static_cast<int16_t>(450 + 60 * type), 200}});
  d.fill(1, 1, kRed).filledArea({{900, 100}, {1200, 100}, {1050, 400}});
  d.fill(2, 5, kBlue).bar(1300, 100, 1600, 400);
  d.fill(3, 2, kGreen).filledRectangle(1700, 100, 2000, 400);
  d.arc(2200, 250, 150, 0, 1800).fill(2, 20, kMagenta).pie(2600, 250, 150, 450, 2700);
  d.fill(1, 1, kCyan).circle(250, 800, 150).ellipse(650, 800, 200, 100);
  // Angles are in tenths of a degree. The arc from 900 to 0 covers the case of an end angle
  // smaller than its start.
  d.ellipticalArc(1100, 800, 200, 100, 900, 0).ellipticalPie(1550, 800, 200, 100, 0, 2250);
  d.roundedRectangle(1800, 700, 2200, 900).filledRoundedRectangle(2400, 700, 2800, 900);
  d.charHeight(60).justified(100, 1100, 900, "justified text");
  // Declared outside both loops so that it runs on from one column to the next: the first column
  // ends at 2250, the second starts at 2700 and the third, after wrapping at 3600, at 1800.
  int16_t rotation = 0;
  for (int16_t h = 0; h < 3; ++h)
    for (int16_t v = 0; v < 6; ++v, rotation = static_cast<int16_t>((rotation + 450) % 3600))
      d.align(h, v).rotation(rotation).text(static_cast<int16_t>(400 + 900 * h), static_cast<int16_t>(1300 + 120 * v),
                                            "Text " + std::to_string(h) + std::to_string(v));
  return d.finish();
}

struct Layout {
  // Becomes part of the test's name through the generator below, so it has to be unique and made
  // of letters, digits or underscores.
  const char *name;
  bool yDown;
  int16_t millimetres;  // 0: no page size, an unscaled picture
};

// Adds nothing to the base; it gives both parameterised tests one suite, so each runs once for
// every layout listed below.
class GemconvLayouts : public testing::TestWithParam<Layout> {};

TEST_P(GemconvLayouts, EveryElementRendersAtThePicturesSize) {
  TempDir dir;
  writeFile(dir.file("all.gem"), everyElement(GetParam().yDown, GetParam().millimetres));
  const auto result = gemconv({"-q", dir.file("all.gem"), "-o", dir.file("all.svg")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string svg = readFile(dir.file("all.svg"));
  // With a page size the SVG states its width in millimetres; without one no length in the file
  // may carry that unit.
  if (GetParam().millimetres != 0)
    EXPECT_NE(svg.find("width=\"" + std::to_string(GetParam().millimetres) + "mm\""), std::string::npos);
  else
    EXPECT_EQ(svg.find("mm\""), std::string::npos);
  expectRendersAtItsSize(dir.file("all.svg"));
}

// A black square in the picture's upper-left quarter lands in the PNG's upper-left quarter
// whichever way the metafile's y axis runs: the picture is upright and not mirrored.
TEST_P(GemconvLayouts, PictureIsUprightAndUnmirrored) {
  if (!haveRsvgConvert()) GTEST_SKIP() << "rsvg-convert is not installed";
  TempDir dir;
  const bool down = GetParam().yDown;
  Drawing d(pictureHeader(1000, 1000, GetParam().millimetres, down));
  // Both bars describe the same place on the page: with y up, 900 and 600 are 1000 - 100 and 1000
  // - 400. Edges are off so that no outline widens the square.
  d.edges(false).fill(1, 1, kBlack).bar(100, down ? 100 : 900, 400, down ? 400 : 600);
  writeFile(dir.file("square.gem"), d.finish());
  ASSERT_EQ(gemconv({"-q", dir.file("square.gem"), "-o", dir.file("square.svg")}).exitCode, 0);
  const RenderedSvg png = renderSvg(dir.file("square.svg"), dir.file("square.png"), 100);
  ASSERT_TRUE(png.rendered) << png.error;
  // The pixel lookup below assumes rows of 100 pixels, so a wrong size has to stop the test here.
  ASSERT_EQ(png.width, 100);
  ASSERT_EQ(png.height, 100);
  // Four bytes per pixel; the red byte alone is enough to tell the black square from the white
  // page.
  auto dark = [&](int x, int y) { return png.rgba[4 * (100 * y + x)] < 128; };
  // At 10 units per pixel the square covers pixels 10 to 40 both ways, and (25,25) is its middle.
  // The other three points are where that middle would land if the picture were mirrored, upside
  // down or both.
  EXPECT_TRUE(dark(25, 25));
  EXPECT_FALSE(dark(75, 25));
  EXPECT_FALSE(dark(25, 75));
  EXPECT_FALSE(dark(75, 75));
}

INSTANTIATE_TEST_SUITE_P(Modes, GemconvLayouts,
                         testing::Values(Layout{"YUpInMillimetres", false, 150}, Layout{"YDownInMillimetres", true, 150},
                                         Layout{"YUpUnscaled", false, 0}, Layout{"YDownUnscaled", true, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GemconvConversion, EveryInputKindGivesTheSameBytes) {
  TempDir dir;
  writeFile(dir.file("all.gem"), everyElement(true, 100));
  ASSERT_EQ(gemconv({"-q", dir.file("all.gem"), "-o", dir.file("file.svg")}).exitCode, 0);
  const std::string fromFile = readFile(dir.file("file.svg"));
  // Makes sure the reference is a finished picture; otherwise equally empty outputs would pass as
  // equal.
  ASSERT_NE(fromFile.find("</svg>"), std::string::npos);
  for (const std::string kind : {"memory", "stream"}) {
    const auto result = gemconv({"-q", "--input", kind, dir.file("all.gem"), "-o", dir.file(kind + ".svg")});
    ASSERT_EQ(result.exitCode, 0) << kind << ": " << result.err;
    // Comparing inside EXPECT_TRUE makes a mismatch name the input kind instead of printing two
    // whole pictures.
    EXPECT_TRUE(readFile(dir.file(kind + ".svg")) == fromFile) << kind;
  }
}

// A trace with the output name of its openWorkstation line blanked.
std::string withoutOutputName(std::string trace) {
  const std::string open = "openWorkstation \"trace\" \"";
  if (const size_t at = trace.find(open); at != std::string::npos) {
    // Points just behind the name's opening quote. Erasing up to the next quote leaves an empty
    // pair, and the rest of the line still takes part in the comparison. A trace without such a
    // line is returned unchanged.
    const size_t from = at + open.size();
    trace.erase(from, trace.find('"', from) - from);
  }
  return trace;
}

TEST(GemconvConversion, TraceByFormatOrByExtension) {
  TempDir dir;
  writeFile(dir.file("all.gem"), everyElement(false, 100));
  // The extension .out says nothing about a format, so -f alone selects the trace here; the next
  // call relies on .trace alone.
  ASSERT_EQ(gemconv({"-q", "-f", "trace", dir.file("all.gem"), "-o", dir.file("all.out")}).exitCode, 0);
  ASSERT_EQ(gemconv({"-q", dir.file("all.gem"), "-o", dir.file("all.trace")}).exitCode, 0);
  const std::string trace = readFile(dir.file("all.out"));
  // Entries with a line break on both sides must match a whole line, coordinates included; the
  // others are only beginnings.
  for (const char *line : {"openWorkstation \"trace\"", "\npolyline 3 (100,100) (400,300) (100,500)\n",
                           "\ncircle (250,800) 150\n", "\nrestrictedText ", "\ncloseDriver\n"})
    EXPECT_NE(trace.find(line), std::string::npos) << line;
  EXPECT_EQ(trace.find("<svg"), std::string::npos);
  // The driver writes to a temporary file that is moved into place; only its name differs.
  EXPECT_TRUE(withoutOutputName(readFile(dir.file("all.trace"))) == withoutOutputName(trace));
}

// The two inputs differ in y direction and page size. Settings carried over from the first to the
// second, or swapped outputs, would show against the separate conversions.
TEST(GemconvConversion, FolderOutputWritesEveryInput) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("out"));
  writeFile(dir.file("a.gem"), everyElement(false, 100));
  writeFile(dir.file("b.gem"), everyElement(true, 0));
  const auto result = gemconv({"-q", "-d", dir.file("out"), dir.file("a.gem"), dir.file("b.gem")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const std::string name : {"a", "b"}) {
    ASSERT_EQ(gemconv({"-q", dir.file(name + ".gem"), "-o", dir.file(name + ".svg")}).exitCode, 0);
    EXPECT_TRUE(readFile(dir.file("out/" + name + ".svg")) == readFile(dir.file(name + ".svg"))) << name;
  }
}

// The delimiter svg is needed because the text itself contains a parenthesis followed by a quote,
// which would end a plain raw string. The group's matrix turns y upward, so the line and circle
// keep the metafile's coordinates, and the text has a second flip to stay readable. The line break
// after the closing tag belongs to the expected bytes.
constexpr char kTinyGolden[] = R"svg(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="10mm" height="10mm" viewBox="0 0 100 100">
<rect width="100" height="100" fill="#ffffff"/>
<g transform="matrix(1 0 0 -1 0 100)">
<path d="M10 10L90 90" fill="none" stroke="#ff0000" stroke-width="3"/>
<circle cx="30" cy="70" r="15" fill="#0000ff" stroke="#ff0000" stroke-width="3"/>
<text transform="matrix(1 0 0 -1 50 20)" font-family="Helvetica, Arial, sans-serif" font-size="12" xml:space="preserve" fill="#000000">Hi &lt;&amp;&gt;</text>
</g>
</svg>
)svg";

// A tiny picture, byte for byte: page, group transform, line, filled circle and text.
TEST(GemconvConversion, TinyPictureMatchesItsGoldenCopy) {
  TempDir dir;
  Drawing d(pictureHeader(100, 100, 10, false));
  d.lineColour(kRed).lineWidth(3).polyline({{10, 10}, {90, 90}});
  // No edge colour or width is set, so the circle's outline takes the line's red and its width 3,
  // as the golden copy shows.
  d.edges(true).fill(1, 1, kBlue).circle(30, 70, 15);
  // The characters <, & and > have to come out escaped, or the SVG would not be well-formed XML.
  d.charHeight(12).textColour(kBlack).text(50, 20, "Hi <&>");
  writeFile(dir.file("tiny.gem"), d.finish());
  ASSERT_EQ(gemconv({"-q", dir.file("tiny.gem"), "-o", dir.file("tiny.svg")}).exitCode, 0);
  EXPECT_EQ(readFile(dir.file("tiny.svg")), kTinyGolden);
}

}  // namespace
