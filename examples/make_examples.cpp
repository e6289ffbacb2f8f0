// Writes the example metafiles of examples/ into a folder: make_examples OUTDIR
//
// Together they show every kind of element, every drawing attribute and every text feature
// the filter handles, in both directions of the y axis:
//   shapes.gem  every element kind, y up
//   lines.gem   line types, widths, ends, colours and every marker at several sizes, y down
//   fills.gem   interior styles, all 24 patterns, all 12 hatches, edges, opaque and clear
//               pattern backgrounds, y up
//   text.gem    fonts, heights in units and points, rotations, alignments, effects,
//               justified text and accented letters, y down
// scripts/bless-examples.sh regenerates the committed files; a test checks they are current.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/gem_drawing.h"

namespace {

using namespace img::test;

// A small caption in the default face, left on the baseline.
void caption(Drawing &d, int16_t x, int16_t y, const std::string &words) {
  d.textFace(2).effects(0).rotation(0).align(0, 0).charHeight(70).textColour(kBlack).text(x, y, words);
}

// Every element kind, y up: five columns of 1000 units, three rows.
std::string shapes() {
  Drawing d(pictureHeader(5000, 3000, 250, false));
  d.lineWidth(12).lineColour(kBlack).edges(true);
  // Top row (y 2000..3000).
  d.lineColour(kBlue).lineWidth(30).polyline({{100, 2200}, {300, 2800}, {500, 2300}, {700, 2800}, {900, 2200}});
  d.lineWidth(12).lineColour(kBlack);
  const int16_t markers[][2] = {{1, 20}, {2, 60}, {3, 60}, {4, 60}, {5, 60}, {6, 60}};
  for (int i = 0; i < 6; ++i) {
    const int16_t x = static_cast<int16_t>(1160 + 140 * i);
    d.markerType(markers[i][0]).markerHeight(markers[i][1]).markerColour(i % 2 ? kRed : kNavy);
    d.polymarker({{x, 2700}, {x, 2500}, {x, 2300}});
  }
  d.fill(1, 1, kYellow).filledArea({{2500, 2850}, {2570, 2620}, {2800, 2620}, {2615, 2480}, {2690, 2220},
                                     {2500, 2380}, {2310, 2220}, {2385, 2480}, {2200, 2620}, {2430, 2620}});
  d.fill(1, 1, kCyan).bar(3150, 2200, 3850, 2800);
  d.fill(1, 1, kLightGrey).filledRectangle(4150, 2200, 4850, 2800);
  // Middle row (y 1000..2000).
  d.lineColour(kRed).lineWidth(25).arc(500, 1500, 350, 300, 2400);
  d.lineColour(kBlack).lineWidth(12);
  d.fill(1, 1, kGreen).pie(1500, 1450, 380, 450, 3150);
  d.fill(1, 1, kMagenta).circle(2500, 1500, 380);
  d.fill(1, 1, kBlue).ellipse(3500, 1500, 420, 250);
  d.lineColour(kDarkGreen).lineWidth(25).ellipticalArc(4500, 1500, 420, 280, 0, 2700);
  d.lineColour(kBlack).lineWidth(12);
  // Bottom row (y 0..1000).
  d.fill(1, 1, kOlive).ellipticalPie(500, 500, 420, 300, 900, 3600);
  d.fill(0, 1, kPurple).lineColour(kPurple).lineWidth(20).roundedRectangle(1120, 220, 1880, 780);
  d.lineColour(kBlack).lineWidth(12);
  d.fill(1, 1, kTeal).filledRoundedRectangle(2120, 220, 2880, 780);
  d.fill(2, 9, kDarkRed).bar(3120, 220, 3880, 780);
  d.fill(3, 6, kNavy).circle(4500, 500, 330);

  const char *names[3][5] = {{"polyline", "polymarkers 1-6", "filled area", "bar", "filled rectangle"},
                             {"arc", "pie", "circle", "ellipse", "elliptical arc"},
                             {"elliptical pie", "rounded rectangle", "filled rounded", "patterned bar",
                              "hatched circle"}};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 5; ++column)
      caption(d, static_cast<int16_t>(1000 * column + 60), static_cast<int16_t>(2000 - 1000 * row + 40),
              names[row][column]);
  return d.finish();
}

// Line types, widths, ends, the colours and every marker type at three sizes, y down.
std::string lines() {
  Drawing d(pictureHeader(4000, 3000, 200, true));
  // Line types 1..6 and 7 (unknown: solid), at two widths.
  for (int16_t type = 1; type <= 7; ++type) {
    const int16_t y = static_cast<int16_t>(150 + 120 * type);
    d.lineType(type).lineColour(kBlack).lineWidth(6).polyline({{400, y}, {1800, y}});
    d.lineWidth(24).lineColour(kBlue).polyline({{2000, y}, {3600, y}});
    caption(d, 60, static_cast<int16_t>(y + 25), "type " + std::to_string(type));
  }
  d.lineType(1);
  // Widths.
  const int16_t widths[] = {1, 5, 15, 30, 60, 100};
  for (int i = 0; i < 6; ++i) {
    const int16_t x = static_cast<int16_t>(400 + 250 * i);
    d.lineWidth(widths[i]).lineColour(kDarkRed).polyline({{x, 1250}, {static_cast<int16_t>(x + 150), 1650}});
    caption(d, x, 1750, std::string("w").append(std::to_string(widths[i])));
  }
  // Line ends (0 square, 1 arrow, 2 round): alike at both ends, then mixed.
  const int16_t ends[][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {2, 1}};
  int16_t y = 1250;
  for (const auto &[start, end] : ends) {
    d.lineEnds(start, end).lineWidth(30).lineColour(kDarkGreen)
        .polyline({{2100, y}, {2900, y}, {3400, static_cast<int16_t>(y - 60)}});
    caption(d, 3500, static_cast<int16_t>(y + 25), std::to_string(start) + "-" + std::to_string(end));
    y = static_cast<int16_t>(y + 120);
  }
  d.lineEnds(0, 0);
  // The sixteen colours of the default table as thick strokes.
  for (int16_t colour = 0; colour < 16; ++colour) {
    const int16_t x = static_cast<int16_t>(400 + 200 * colour);
    d.lineWidth(120).lineColour(colour).polyline({{x, 2000}, {x, 2250}});
  }
  d.lineWidth(4).lineColour(kBlack).polyline({{300, 1940}, {3600, 1940}, {3600, 2310}, {300, 2310}, {300, 1940}});
  // Markers 1..6 at three heights, in three colours.
  const int16_t heights[] = {30, 60, 110};
  const int16_t colours[] = {kBlack, kRed, kBlue};
  for (int16_t type = 1; type <= 6; ++type) {
    const int16_t x = static_cast<int16_t>(300 + 600 * (type - 1));
    d.markerType(type);
    for (int size = 0; size < 3; ++size)
      d.markerHeight(heights[size]).markerColour(colours[size])
          .polymarker({{static_cast<int16_t>(x + 150 * size + 60), 2550}});
    caption(d, x, 2850, "marker " + std::to_string(type));
  }
  return d.finish();
}

// Interior styles, patterns, hatches and edges, y up: six rows of 8 cells of 500 units.
std::string fills() {
  Drawing d(pictureHeader(4000, 3000, 200, false));
  auto cell = [](int row, int column) {
    return std::pair<int16_t, int16_t>{static_cast<int16_t>(500 * column + 50),
                                       static_cast<int16_t>(3000 - 500 * (row + 1) + 80)};
  };
  // A band behind the lower rows shows which pattern backgrounds are painted and which clear.
  d.edges(false).fill(1, 1, kCyan).filledRectangle(0, 0, 4000, 2520);
  d.edges(true).lineColour(kBlack).lineWidth(8);
  // Row 0: hollow, solid, user-defined (style 4), empty-ish styles and edge variants.
  struct Look {
    int16_t style, index, colour;
    bool edge;
    int16_t edgeType, edgeWidth, edgeColour;
  };
  const Look looks[8] = {{0, 1, kRed, true, 1, 8, kBlack},   {1, 1, kRed, true, 1, 8, kBlack},
                         {1, 1, kRed, false, 1, 8, kBlack},  {1, 1, kGreen, true, 2, 14, kBlue},
                         {1, 1, kYellow, true, 3, 20, kRed}, {4, 1, kBlue, true, 1, 8, kBlack},
                         {4, 3, kBlue, true, 1, 8, kBlack},  {9, 1, kRed, true, 4, 16, kPurple}};
  for (int i = 0; i < 8; ++i) {
    const auto [x, y] = cell(0, i);
    d.edges(looks[i].edge).lineType(looks[i].edgeType).lineWidth(looks[i].edgeWidth).lineColour(looks[i].edgeColour);
    d.fill(looks[i].style, looks[i].index, looks[i].colour).bar(x, y, static_cast<int16_t>(x + 400), static_cast<int16_t>(y + 320));
  }
  d.edges(true).lineType(1).lineWidth(8).lineColour(kBlack);
  // Rows 1 and 2: patterns 1..16, before any text, so their backgrounds are painted.
  for (int16_t index = 1; index <= 16; ++index) {
    const auto [x, y] = cell(1 + (index - 1) / 8, (index - 1) % 8);
    d.fill(2, index, index % 2 ? kBlack : kNavy).bar(x, y, static_cast<int16_t>(x + 400), static_cast<int16_t>(y + 320));
  }
  // Text switches the pattern backgrounds to clear: rows 3 to 5 show the band through them.
  const char *rowNames[] = {"styles and edges", "patterns 1-8, background painted",
                            "patterns 9-16, background painted", "patterns 17-24, background clear",
                            "hatches 1-8", "hatches 9-12, hatched and patterned areas"};
  for (int row = 0; row < 6; ++row) caption(d, 10, static_cast<int16_t>(3000 - 500 * row - 70), rowNames[row]);
  for (int16_t index = 17; index <= 24; ++index) {
    const auto [x, y] = cell(3, index - 17);
    d.fill(2, index, kDarkRed).bar(x, y, static_cast<int16_t>(x + 400), static_cast<int16_t>(y + 320));
  }
  for (int16_t index = 1; index <= 12; ++index) {
    const auto [x, y] = cell(4 + (index - 1) / 8, (index - 1) % 8);
    d.fill(3, index, kBlue).bar(x, y, static_cast<int16_t>(x + 400), static_cast<int16_t>(y + 320));
  }
  // The last row's free cells: a hatched polygon, a patterned pie, a hollow ellipse and a
  // rounded rectangle without edges.
  d.fill(3, 5, kDarkGreen).filledArea({{2050, 80}, {2450, 80}, {2250, 420}});
  d.fill(2, 4, kPurple).pie(2750, 230, 200, 0, 2700);
  d.fill(0, 1, kBlack).ellipse(3250, 250, 200, 130);
  d.fill(1, 1, kOlive).edges(false).filledRoundedRectangle(3550, 80, 3950, 420);
  return d.finish();
}

// Text: faces, heights, rotations, alignments, effects, justified text and accents, y down.
std::string text() {
  Drawing d(pictureHeader(4000, 3000, 200, true));
  // Faces with the effects that choose their bold and italic variants.
  struct Face {
    int16_t font, effects;
    const char *words;
  };
  const Face faces[] = {{2, 0, "Swiss 721"},       {2, 1, "Swiss bold"},  {2, 4, "Swiss italic"},
                        {9, 0, "Swiss bold italic"}, {14, 0, "Dutch 801 Roman"}, {14, 1, "Dutch bold"},
                        {15, 0, "Dutch 801 Italic"},     {14, 5, "Dutch bold italic"}};
  d.charHeight(110).textColour(kBlack).align(0, 0).rotation(0);
  for (int i = 0; i < 8; ++i)
    d.textFace(faces[i].font).effects(faces[i].effects)
        .text(static_cast<int16_t>(100 + 1150 * (i / 4)), static_cast<int16_t>(200 + 150 * (i % 4)), faces[i].words);
  // Effects: underline, outline, shadow, all three, in colours.
  d.textFace(2).effects(0).textColour(kBlue).effects(8).text(2500, 200, "underlined");
  d.textColour(kRed).effects(16).text(2500, 350, "outlined");
  d.textColour(kDarkGrey).effects(32).textColour(kBlack).text(2500, 500, "shadowed");
  d.textColour(kPurple).effects(8 | 16 | 32 | 1).text(2500, 650, "all at once");
  d.effects(0).textColour(kBlack);
  // Heights in units and in points (1 point = 1/72 inch; the page is 200 mm wide).
  int16_t x = 100;
  for (int16_t height : {40, 80, 160, 240}) {
    d.charHeight(height).text(x, 1050, std::to_string(height) + "u");
    x = static_cast<int16_t>(x + 150 + height * 2);
  }
  for (int16_t points : {6, 12, 24}) {
    d.pointHeight(points).text(x, 1050, std::to_string(points) + "pt");
    x = static_cast<int16_t>(x + 100 + points * 25);
  }
  // Rotations around one point, marked by a dot.
  d.charHeight(80).textColour(kDarkRed).markerType(1).markerColour(kRed);
  for (int16_t angle : {0, 450, 900, 1350, 1800, 2700, 3150}) d.rotation(angle).text(800, 1900, " rotated " + std::to_string(angle / 10));
  d.rotation(0).markerHeight(20).polymarker({{800, 1900}});
  // Alignments: three horizontal by six vertical, each at a cross marker.
  d.textColour(kBlack).charHeight(60).markerType(2).markerHeight(40).markerColour(kRed);
  const char *vertical[] = {"base", "half", "ascent", "bottom", "descent", "top"};
  const char *horizontal[] = {"left", "centre", "right"};
  for (int16_t h = 0; h < 3; ++h)
    for (int16_t v = 0; v < 6; ++v) {
      const int16_t px = static_cast<int16_t>(1900 + 950 * h), py = static_cast<int16_t>(1350 + 190 * v);
      d.align(h, v).text(px, py, std::string(horizontal[h]) + "/" + vertical[v]).polymarker({{px, py}});
    }
  d.align(0, 0);
  // Justified text squeezed and stretched to the width between two guides.
  d.lineColour(kLightGrey).lineWidth(4).polyline({{100, 2450}, {100, 2950}}).polyline({{1700, 2450}, {1700, 2950}});
  d.charHeight(80).textColour(kNavy);
  d.justified(100, 2600, 1600, "justified to the guides");
  d.justified(100, 2850, 1600, "a longer line of text squeezed to the guides");
  // Code page characters: e acute, u umlaut, sharp s, pound, inverted question mark,
  // superscript two, plus-minus, and the characters XML escapes.
  d.charHeight(110).textColour(kDarkGreen).textFace(14);
  d.text(2000, 2650, std::string("Caf\x82 M\x81nchen Stra\xe1" "e"));
  d.text(2000, 2880, std::string("\x9c" "5 \xa8Qu\x82? x\xfd \xf1" "1 <&>\""));
  return d.finish();
}

struct Example {
  const char *name;
  std::function<std::string()> make;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_examples OUTDIR\n");
    return 1;
  }
  const Example examples[] = {{"shapes", shapes}, {"lines", lines}, {"fills", fills}, {"text", text}};
  for (const auto &example : examples) {
    const std::string path = std::string(argv[1]) + "/" + example.name + ".gem";
    const std::string bytes = example.make();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::fprintf(stderr, "make_examples: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
