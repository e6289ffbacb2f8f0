// Primitives: geometry, the drawing modes (draw, capture, suppress) and the deferred element.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gem/import_harness.h"
#include "support/gem_builder.h"

namespace img::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Feeds small metafiles of drawing records to the interpreter and compares the driver lines that
// come out. bodyOf appends the end record itself, so its argument must not have one yet, and
// returns the lines of all records as one list; tests that must know which record sent a line use
// records() instead. The first tests look at geometry and long vertex lists. The later ones follow
// the drawing mode that escapes change: 80 captures the next area element and suppresses what
// follows, 81 redraws the captured one, 49 hides its outline and 50 returns to drawing.
std::vector<std::string> bodyOf(GemFile file) { return runImport(file.end().bytes()).body(); }

// The window has y at 1000 in its first corner and 0 in its second, so y grows downward. An
// elliptical arc then has its second axis end at 60 - 10 = 50 instead of 70 and its vector for 90
// degrees at (0,-1000), while the circular arc keeps (0,1000).
GemHeader yDown() {
  GemHeader h;
  h.window[1] = 1000;
  h.window[3] = 0;
  return h;
}

TEST(Primitives, EachElementSendsItsGeometry) {
  struct Case {
    const char *name;
    GemFile file;
    std::vector<std::string> lines;
  };
  // Builds one record of opcode 11, whose sub-opcode picks the element: 1 is the bar, 4 the
  // circle, 9 the filled rounded rectangle. A header is passed only for the y-down cases.
  auto gdp = [](int16_t number, std::vector<GemVertex> v, std::vector<int16_t> i = {}, GemHeader h = {}) {
    GemFile f(h);
    f.record(11, v, i, number);
    return f;
  };
  auto op = [](uint16_t opcode, std::vector<GemVertex> v) {
    GemFile f;
    f.record(opcode, v);
    return f;
  };
  // Angles are in tenths of a degree and become vectors of length 1000: 450 gives (707,707), and
  // 1500 gives (-866,499), where the 499 shows that fractions are cut and not rounded. The axis
  // ends of an ellipse are the centre plus each radius in 16 bits, so 32760 + 20 wraps to -32756.
  // The corner radii of a rounded rectangle are a tenth of its sides, again cut: 95 and 47 give 9
  // and 4.
  const Case cases[] = {
      {"polyline", op(6, {{0, 0}, {100, 0}, {100, 100}}), {"polyline 3 (0,0) (100,0) (100,100)"}},
      {"empty polyline", op(6, {}), {"polyline 0"}},
      {"polymarker", op(7, {{5, 5}}), {"polymarker 1 (5,5)"}},
      {"filled area", op(9, {{0, 0}, {10, 0}, {0, 10}}), {"polygon 3 (0,0) (10,0) (0,10)"}},
      {"filled rectangle", op(114, {{10, 20}, {5, 2}}), {"rectangle (10,20) (5,2)"}},
      {"bar", gdp(1, {{10, 20}, {30, 40}}), {"rectangle (10,20) (30,40)"}},
      {"arc", gdp(2, {{50, 60}, {0, 0}, {0, 0}, {70, 0}}, {300, 1500}),
       {"circularArcCentre (50,60) (866,500) (-866,499) 70"}},
      {"pie", gdp(3, {{50, 60}, {0, 0}, {0, 0}, {70, 0}}, {0, 450}),
       {"circularArcCentreClose (50,60) (1000,0) (707,707) 70 0"}},
      {"circle", gdp(4, {{50, 60}, {0, 0}, {25, 0}}), {"circle (50,60) 25"}},
      {"ellipse", gdp(5, {{50, 60}, {20, 10}}), {"ellipse (50,60) (70,60) (50,70)"}},
      {"ellipse wraps", gdp(5, {{32760, 0}, {20, 10}}), {"ellipse (32760,0) (-32756,0) (32760,10)"}},
      {"elliptical arc", gdp(6, {{50, 60}, {20, 10}}, {900, 1800}),
       {"ellipticalArc (50,60) (70,60) (50,70) (0,1000) (-1000,0)"}},
      {"elliptical pie", gdp(7, {{50, 60}, {20, 10}}, {-900, 0}),
       {"ellipticalArcClose (50,60) (70,60) (50,70) (0,-1000) (1000,0) 0"}},
      {"elliptical arc, y down", gdp(6, {{50, 60}, {20, 10}}, {0, 900}, yDown()),
       {"ellipticalArc (50,60) (70,60) (50,50) (1000,0) (0,-1000)"}},
      {"arc, y down", gdp(2, {{50, 60}, {0, 0}, {0, 0}, {70, 0}}, {0, 900}, yDown()),
       {"circularArcCentre (50,60) (1000,0) (0,1000) 70"}},
      {"rounded rectangle", gdp(8, {{0, 0}, {95, -47}}),
       {"edgeVisibility 1", "roundedRectangle (0,0) (95,-47) (9,4)", "edgeVisibility 0"}},
      // The edge visibility in force afterwards is the metafile's (none received yet: 0).
      {"filled rounded rectangle", gdp(9, {{0, 0}, {95, -47}}),
       {"roundedRectangle (0,0) (95,-47) (9,4)", "edgeVisibility 0"}},
  };
  for (const Case &c : cases) EXPECT_EQ(bodyOf(c.file), c.lines) << c.name;
}

TEST(Primitives, LongPolylinesAreCutTo2048VerticesWithMessage23) {
  for (uint16_t opcode : {6, 9}) {
    std::vector<GemVertex> vertices;
    // Each vertex differs from the others, so the last one sent tells where the list was cut: 2048
    // vertices end at index 2047.
    for (int i = 0; i < 3000; ++i) vertices.push_back({static_cast<int16_t>(i), static_cast<int16_t>(-i)});
    const ImportRun run = runImport(GemFile().record(opcode, vertices).record(6, {{1, 2}}).end().bytes());
    EXPECT_EQ(run.result, 0);
    const auto body = run.body();
    // Stops the test when a line is missing, because both entries are indexed below.
    ASSERT_EQ(body.size(), 2u);
    // The search starts at position 9, past the space that follows either name (index 8 for
    // polyline, 7 for polygon), so it finds the space after the count.
    EXPECT_EQ(body[0].substr(0, body[0].find(' ', 9)), opcode == 6 ? "polyline 2048" : "polygon 2048");
    EXPECT_TRUE(body[0].ends_with(" (2047,-2047)"));
    EXPECT_EQ(body[1], "polyline 1 (1,2)");  // all 6000 values were read
    // The message goes out once, for the long list and not for the short polyline after it. Its
    // kind is 1, not the 3 of an error, and the result stays 0.
    EXPECT_EQ(std::count(run.status.begin(), run.status.end(), StatusCall{1, 23, 0, 0, 0}), 1);
  }
  // Markers are not cut.
  std::vector<GemVertex> markers(2500, {1, 1});
  const ImportRun run = runImport(GemFile().record(7, markers).end().bytes());
  EXPECT_TRUE(run.body()[0].starts_with("polymarker 2500 "));
}

TEST(Primitives, CaptureKeepsTheNextAreaElementForEscape81) {
  // One capture is followed by two escapes 81, which shows that a redraw does not use the captured
  // element up. The polyline between escape 80 and the bar is no area element, so it leaves the
  // capture waiting. Record 104 sets the value that edge visibility returns to after each redraw.
  const auto body = bodyOf(GemFile()
                               .record(104, {}, {0})
                               .record(5, {}, {80}, 99)
                               .record(6, {{1, 1}, {2, 2}})
                               .record(11, {{10, 20}, {30, 40}}, {}, 1)
                               .record(11, {{50, 60}, {20, 10}}, {}, 5)
                               .record(5, {}, {81}, 99)
                               .record(5, {}, {81}, 99));
  EXPECT_THAT(body, ElementsAre("edgeVisibility 0",
                                // escape 80: the fill settings again (none received: hollow)
                                "fillColor 0", "interiorStyle 0",
                                // the polyline is drawn at once; the bar is captured; the
                                // ellipse after it is suppressed
                                "polyline 2 (1,1) (2,2)",
                                // escape 81 draws the bar with edges, twice for two escapes
                                "edgeVisibility 1", "rectangle (10,20) (30,40)", "edgeVisibility 0",
                                "edgeVisibility 1", "rectangle (10,20) (30,40)", "edgeVisibility 0"));
}

TEST(Primitives, EachKindOfElementIsRedrawnFromItsCapture) {
  struct Case {
    const char *name;
    int16_t gdp;
    std::vector<GemVertex> vertices;
    std::vector<int16_t> integers;
    // The lines expected between the two edge settings of escape 81. The rounded rectangle brings
    // a pair of its own, because drawing it forces edges on and then restores the metafile's
    // value, which is 1 here.
    std::vector<std::string> redraw;
  } cases[] = {
      {"arc", 2, {{5, 6}, {0, 0}, {0, 0}, {7, 0}}, {0, 900}, {"circularArcCentre (5,6) (1000,0) (0,1000) 7"}},
      {"pie", 3, {{5, 6}, {0, 0}, {0, 0}, {7, 0}}, {0, 900}, {"circularArcCentreClose (5,6) (1000,0) (0,1000) 7 0"}},
      {"circle", 4, {{5, 6}, {0, 0}, {7, 0}}, {}, {"circle (5,6) 7"}},
      {"ellipse", 5, {{5, 6}, {2, 3}}, {}, {"ellipse (5,6) (7,6) (5,9)"}},
      {"elliptical arc", 6, {{5, 6}, {2, 3}}, {0, 900}, {"ellipticalArc (5,6) (7,6) (5,9) (1000,0) (0,1000)"}},
      {"elliptical pie", 7, {{5, 6}, {2, 3}}, {0, 900}, {"ellipticalArcClose (5,6) (7,6) (5,9) (1000,0) (0,1000) 0"}},
      {"rounded rectangle", 8, {{0, 0}, {100, 50}}, {},
       {"edgeVisibility 1", "roundedRectangle (0,0) (100,50) (10,5)", "edgeVisibility 1"}},
  };
  for (const Case &c : cases) {
    const auto body = bodyOf(GemFile()
                                 .record(104, {}, {1})
                                 .record(5, {}, {80}, 99)
                                 .record(11, c.vertices, c.integers, c.gdp)
                                 .record(5, {}, {81}, 99));
    // Edges on, escape 80's fill settings, what capturing sent, then the redraw between edges
    // forced on and the metafile's edge visibility.
    std::vector<std::string> redraw(body.begin() + 3, body.end());
    std::vector<std::string> expected;
    // Capturing a rounded rectangle already sends its edge pair although nothing is drawn, so
    // seven lines are expected for it in all, against three for a circle.
    if (c.gdp == 8) expected = {"edgeVisibility 1", "edgeVisibility 1"};  // the capture itself
    expected.push_back("edgeVisibility 1");
    expected.insert(expected.end(), c.redraw.begin(), c.redraw.end());
    // Equal to the forced value only because record 104 set the visibility to 1.
    expected.push_back("edgeVisibility 1");
    EXPECT_EQ(redraw, expected) << c.name;
  }
}

// GEM Draw groups an object between escapes 99/80 and 99/81 and marks an object without
// outline with escape 99/49 inside its group.
TEST(Primitives, AnObjectMarkedWithoutOutlineIsRedrawnWithItsEdgesHidden) {
  struct Element {
    const char *name;
    int16_t gdp;
    std::vector<GemVertex> vertices;
    // The geometry line, which must be the same with and without the outline.
    const char *drawn;
  } elements[] = {
      {"bar", 1, {{10, 20}, {30, 40}}, "rectangle (10,20) (30,40)"},
      {"ellipse", 5, {{50, 60}, {20, 10}}, "ellipse (50,60) (70,60) (50,70)"},
      {"rounded rectangle", 8, {{0, 0}, {100, 50}}, "roundedRectangle (0,0) (100,50) (10,5)"},
  };
  for (const Element &e : elements) {
    const bool rounded = e.gdp == 8;
    // 104 edges on; 80; the element; [49]; 81; end record.
    auto group = [&](bool marked) {
      GemFile f;
      f.record(104, {}, {1}).record(5, {}, {80}, 99).record(11, e.vertices, {}, e.gdp);
      if (marked) f.record(5, {}, {49}, 99);
      // Grouping by record lets the checks pick the answer of a single one: index 0 is record 104,
      // 1 is escape 80, 2 the element, and 3 is escape 81 or, in a marked group, escape 49.
      return runImport(f.record(5, {}, {81}, 99).end().bytes()).records();
    };
    const auto plain = group(false);
    // Four records and the end record make five groups, and the mark adds a sixth. The sizes are
    // asserted because the indexes below rely on them.
    ASSERT_EQ(plain.size(), 5u) << e.name;
    // For the rounded rectangle the outer pair of edge settings belongs to escape 81 and the inner
    // pair to the element's own drawing.
    const std::vector<std::string> outlined =
        rounded ? std::vector<std::string>{"edgeVisibility 1", "edgeVisibility 1", e.drawn, "edgeVisibility 1",
                                           "edgeVisibility 1"}
                : std::vector<std::string>{"edgeVisibility 1", e.drawn, "edgeVisibility 1"};
    EXPECT_EQ(plain[3], outlined) << e.name;

    const auto marked = group(true);
    ASSERT_EQ(marked.size(), 6u) << e.name;
    EXPECT_THAT(marked[3], ElementsAre("edgeVisibility 0")) << e.name;  // the mark itself
    // Edges stay hidden; the rounded rectangle is drawn as the filled kind, which forces no
    // edges on.
    const std::vector<std::string> hidden =
        rounded ? std::vector<std::string>{"edgeVisibility 0", e.drawn, "edgeVisibility 0", "edgeVisibility 0"}
                : std::vector<std::string>{"edgeVisibility 0", e.drawn, "edgeVisibility 0"};
    // The closing 0 shows that the mark also replaced the visibility in force, which record 104
    // had set to 1.
    EXPECT_EQ(marked[4], hidden) << e.name;
  }
}

// Two states have to be kept apart: the mark, which is dropped when its group ends, and the edge
// visibility that escape 49 sets to 0, which stays. In the first case the plain group therefore
// redraws with edges on and yet closes with "edgeVisibility 0". In the last case the first 81
// still closes with 1, since the 49 comes after it.
TEST(Primitives, TheMarkWithoutOutlineHoldsOnlyInsideItsOwnGroup) {
  const char *bar = "rectangle (1,2) (3,4)";
  auto escape = [](GemFile &f, int16_t code) { f.record(5, {}, {code}, 99); };
  struct Case {
    const char *name;
    std::vector<int16_t> escapes;  // 0 stands for the bar
    // Only what the escapes 81 sent, run together in their order.
    std::vector<std::string> redraws;
  } cases[] = {
      // The mark does not reach the next group.
      {"marked group, then a plain one", {80, 0, 49, 81, 80, 0, 81},
       {"edgeVisibility 0", bar, "edgeVisibility 0", "edgeVisibility 1", bar, "edgeVisibility 0"}},
      // An 81 outside a group draws as always.
      {"81 after the group's 81", {80, 0, 49, 81, 81},
       {"edgeVisibility 0", bar, "edgeVisibility 0", "edgeVisibility 1", bar, "edgeVisibility 0"}},
      // A mark before the group's 80 is not the group's.
      {"49 before 80", {49, 80, 0, 81}, {"edgeVisibility 1", bar, "edgeVisibility 0"}},
      {"49 outside any group", {80, 0, 81, 49, 81},
       {"edgeVisibility 1", bar, "edgeVisibility 1", "edgeVisibility 1", bar, "edgeVisibility 0"}},
  };
  for (const Case &c : cases) {
    GemFile f;
    // This record takes index 0, so the lines of escapes[i] are found in records[i + 1] below.
    f.record(104, {}, {1});
    for (int16_t code : c.escapes)
      if (code == 0)
        f.record(11, {{1, 2}, {3, 4}}, {}, 1);
      else
        escape(f, code);
    std::vector<std::string> redraws;
    const auto records = runImport(f.end().bytes()).records();
    for (size_t i = 0; i < c.escapes.size(); ++i)
      if (c.escapes[i] == 81) redraws.insert(redraws.end(), records[i + 1].begin(), records[i + 1].end());
    EXPECT_EQ(redraws, c.redraws) << c.name;
  }
}

// With nothing captured there is no geometry to send: escape 81 forces edges on and at once
// restores the 0 of record 104.
TEST(Primitives, DeferredElementWithoutCaptureOnlyTogglesEdges) {
  EXPECT_THAT(bodyOf(GemFile().record(104, {}, {0}).record(5, {}, {81}, 99)),
              ElementsAre("edgeVisibility 0", "edgeVisibility 1", "edgeVisibility 0"));
}

// Suppressing stops the drawing but not the attributes sent along with it: the polyline leaves no
// line at all, while the rounded rectangles still send their edge settings and the text its
// transparency and font.
TEST(Primitives, SuppressModeAfterACaptureDrawsNothing) {
  // After the captured bar the mode is suppress until escape 50 or 81.
  const auto body = bodyOf(GemFile()
                               .record(5, {}, {80}, 99)
                               .record(11, {{0, 0}, {1, 1}}, {}, 1)
                               .record(6, {{1, 1}, {2, 2}})
                               .record(11, {{0, 0}, {95, -47}}, {}, 9)
                               .record(11, {{0, 0}, {95, -47}}, {}, 8)
                               .text(1, 1, "x")
                               .record(5, {}, {50}, 99)
                               .record(6, {{3, 3}, {4, 4}}));
  // The two skipped lines are the fill settings sent by escape 80. No record 104 comes before them
  // here, so the offset is 2 and not 3, and the edge visibility restored is 0 because the metafile
  // has set none.
  EXPECT_THAT(std::vector<std::string>(body.begin() + 2, body.end()),
              ElementsAre("edgeVisibility 0",                      // filled rounded rectangle
                          "edgeVisibility 1", "edgeVisibility 0",  // rounded rectangle
                          "transparency 1", "textFontIndex 1",     // text: font chosen, not drawn
                          "polyline 2 (3,3) (4,4)"));
}

}  // namespace
}  // namespace img::test
