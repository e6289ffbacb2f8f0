/*
 * Checks how a picture's state becomes drawing decisions: line caps and joins, area fills and
 * outlines, pattern cells, text placement and font names. Each test fills in a state or text
 * attributes directly and reads the result of the functions under test, so nothing is rendered.
 * Fallbacks for unset or unknown values are covered beside the ordinary ones.
 */
#include <gtest/gtest.h>

#include "devices/picture/painting.h"
#include "devices/picture/text_layout.h"

namespace img::picture {
namespace {

// A cap applies to both ends of a stroke, so it can serve only when the ends are of one kind.
// Round with round gives a round cap and leaves both flags false; round with an arrow gives a butt
// cap and sets roundStart, so that one end is drawn separately.
TEST(PicturePainting, DrawsLineEndsOfOneKindAsCapsAndOthersOnTheirOwn) {
  struct Case {
    int32_t start, finish;
    Cap cap;
    Join join;
    bool roundStart, roundFinish;
  };
  const Case cases[] = {
      {0, 0, Cap::Butt, Join::Miter, false, false},
      {DRV_END_ROUND, DRV_END_ROUND, Cap::Round, Join::Round, false, false},
      {DRV_END_PROJECTING, DRV_END_PROJECTING, Cap::Square, Join::Miter, false, false},
      {DRV_END_SQUARE, DRV_END_SQUARE, Cap::Butt, Join::Miter, false, false},
      {DRV_END_ROUND, DRV_END_ARROW, Cap::Butt, Join::Miter, true, false},
      {DRV_END_PROJECTING, DRV_END_ROUND, Cap::Butt, Join::Miter, false, true},
      {99, -5, Cap::Butt, Join::Miter, false, false},
  };
  for (const Case &c : cases) {
    devices::PictureState state;
    state.startEnd.kind = c.start;
    state.finishEnd.kind = c.finish;
    const LineEnds ends = lineEnds(state);
    EXPECT_EQ(ends.cap, c.cap) << c.start << ' ' << c.finish;
    EXPECT_EQ(ends.join, c.join) << c.start << ' ' << c.finish;
    EXPECT_EQ(ends.roundStart, c.roundStart) << c.start << ' ' << c.finish;
    EXPECT_EQ(ends.roundFinish, c.roundFinish) << c.start << ' ' << c.finish;
    // No case starts with an arrow, so the finish alone decides the expected value.
    EXPECT_EQ(hasArrows(state), c.finish == DRV_END_ARROW);
  }
}

TEST(PicturePainting, PaintsAreasByTheirStyleWithAnOutlineOnlyWhenHollow) {
  const Frame frame{0, 0, 800, 800};  // a hairline of 1
  struct Case {
    int32_t style;
    AreaPaint paint;
    bool outline;
  };
  // Style 7 stands for an unknown style and must look hollow, while the empty style paints neither
  // an area nor an outline.
  for (const Case c : {Case{DRV_INTERIOR_HOLLOW, AreaPaint::None, true}, Case{DRV_INTERIOR_SOLID, AreaPaint::Solid, false},
                       Case{DRV_INTERIOR_PATTERN, AreaPaint::Pattern, false}, Case{DRV_INTERIOR_HATCH, AreaPaint::Hatch, false},
                       Case{DRV_INTERIOR_EMPTY, AreaPaint::None, false}, Case{7, AreaPaint::None, true}}) {
    devices::PictureState state;
    state.fill.interiorStyle = c.style;
    EXPECT_EQ(areaLook(state).paint, c.paint) << c.style;
    EXPECT_EQ(areaLook(state).outlineInFillColor, c.outline) << c.style;
    // Measured before the edge is made visible below, since a visible edge replaces the hairline
    // with its own width.
    EXPECT_EQ(areaStrokeWidth(state, frame), c.outline ? 1 : 0) << c.style;
    state.edge.visible = 1;
    state.edge.width = 6;
    EXPECT_EQ(areaStrokeWidth(state, frame), 6) << "an edge is drawn in its own width";
  }
}

TEST(PicturePainting, TakesAPatternTableEntryOverTheDevicesOwnPattern) {
  devices::PictureState state;
  // The table has no entry 20 yet, so the built-in 8 x 8 pattern answers.
  const PatternCells builtIn = patternCells(state, 20);
  EXPECT_EQ(builtIn.columns, 8);
  EXPECT_EQ(builtIn.rows, 8);
  // Twelve columns take two bytes a row, the highest bit leftmost. Row 0 is 0x80 0x10: column 0,
  // then bit 3 of the second byte, column 8 + 3 = 11.
  state.patterns[20] = {12, 2, {0x80, 0x10, 0xFF, 0xF0}};
  const PatternCells own = patternCells(state, 20);
  ASSERT_EQ(own.columns, 12);
  EXPECT_TRUE(own.set(0, 0));
  EXPECT_FALSE(own.set(1, 0));
  EXPECT_TRUE(own.set(11, 0));  // the second byte's fourth bit
  EXPECT_TRUE(own.set(11, 1));
}

TEST(PictureText, PlacesTheBaselineAndTheAnchorByTheAlignment) {
  const Frame frame{0, 0, 1000, 1000};
  devices::TextAttributes text;
  text.height = 100;
  struct Case {
    int16_t horizontal, vertical;
    TextAnchor anchor;
    double baseline;
  };
  // The baseline value is the height of the alignment point above the baseline, so it is negative
  // for the bottom. At a text height of 100 the cap line is at 72 and the half line at 36, midway
  // to it.
  for (const Case c : {Case{DRV_HALIGN_NORMAL, DRV_VALIGN_NORMAL, TextAnchor::Start, 0},
                       Case{DRV_HALIGN_CENTRE, DRV_VALIGN_TOP, TextAnchor::Middle, 80},
                       Case{DRV_HALIGN_RIGHT, DRV_VALIGN_CAP, TextAnchor::End, 72},
                       Case{DRV_HALIGN_LEFT, DRV_VALIGN_HALF, TextAnchor::Start, 36},
                       Case{DRV_HALIGN_LEFT, DRV_VALIGN_BOTTOM, TextAnchor::Start, -22}}) {
    text.horizontalAlignment = c.horizontal;
    text.verticalAlignment = c.vertical;
    const TextLayout layout = textLayout(text, frame);
    EXPECT_EQ(layout.anchor, c.anchor) << c.horizontal;
    EXPECT_NEAR(layout.baseline, c.baseline, 1e-9) << c.vertical;
  }
  // No vectors: upright text; no height: the device's own, a fiftieth of the picture.
  text.up = {0, 0};
  text.base = {0, 0};
  text.height = 0;
  const TextLayout upright = textLayout(text, frame);
  EXPECT_EQ(upright.base.x, 1);
  EXPECT_EQ(upright.up.y, 1);
  EXPECT_EQ(upright.fontSize, 20);

  devices::PictureState state;
  EXPECT_EQ(fontNameOf(state), "Swiss:Helvetica");
  // Font numbers count from 1, so 2 picks the second name.
  state.fonts = {"Roman:Tms Rmn", "Swiss:Helvetica Bold"};
  state.text.font = 2;
  EXPECT_EQ(fontNameOf(state), "Swiss:Helvetica Bold");
  state.text.font = 9;
  EXPECT_EQ(fontNameOf(state), "Roman:Tms Rmn") << "an index outside the list takes its first name";
}

}  // namespace
}  // namespace img::picture
