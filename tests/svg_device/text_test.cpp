/*
 * Draws text through a picture whose state is set by hand, with no driver between, and checks the
 * text elements in the finished document. Most tests set fields of the state, call text or
 * restrictedText, then cut the elements out of document() with texts and read single attributes
 * from them. The state has to be complete before the drawing call, since later changes to it apply
 * only to later texts. The mapping of font names is also checked on its own, without a picture.
 */
#include <gtest/gtest.h>

#include <string>

#include "devices/svg/svg_fonts.h"
#include "tests/svg_device/test_picture.h"

namespace img::svg {
namespace {

std::string attribute(const std::string &element, const std::string &name) {
  // The leading blank keeps y from matching the end of font-family; the 3 added below counts the
  // blank, the equals sign and the quote. A missing attribute gives an empty string, which is how
  // the tests ask for one to be absent.
  size_t at = element.find(' ' + name + "=\"");
  if (at == std::string::npos) return {};
  at += name.size() + 3;
  return element.substr(at, element.find('"', at) - at);
}

// The <text> elements of a document, in order.
std::vector<std::string> texts(const std::string &document) {
  std::vector<std::string> out;
  for (size_t at = document.find("<text"); at != std::string::npos; at = document.find("<text", at + 1))
    out.push_back(document.substr(at, document.find("</text>", at) + 7 - at));
  return out;
}

TEST(SvgText, MapsFontListNamesToCssFonts) {
  struct Case {
    const char *name;
    const char *family;
    int weight;
    bool italic;
  };
  // Words for weight and slant are taken off the name before the face is mapped. A face with no
  // known substitute is kept in quotes and followed by the generic family of its prefix, as with
  // Garamond; angle brackets are dropped from it. With no face at all only sans-serif is left.
  const Case cases[] = {
      {"Swiss:Helvetica", "Helvetica, Arial, sans-serif", 400, false},
      {"Swiss:Helvetica Bold", "Helvetica, Arial, sans-serif", 700, false},
      {"Swiss:Helvetica Bold Italic", "Helvetica, Arial, sans-serif", 700, true},
      {"Roman:Tms Rmn Italic", "Times, 'Times New Roman', serif", 400, true},
      {"Roman:Tms Rmn", "Times, 'Times New Roman', serif", 400, false},
      {"Swiss 721 Heavy", "Helvetica, Arial, sans-serif", 900, false},
      {"Dutch 801 Roman", "Times, 'Times New Roman', serif", 400, false},
      {"Modern:Courier Oblique", "Courier, 'Courier New', monospace", 400, true},
      {"Roman:Garamond Light", "'Garamond', serif", 300, false},
      {"Script:Zapf <Chancery>", "'Zapf Chancery', cursive", 400, false},
      {"Odd:", "sans-serif", 400, false},
      {"", "sans-serif", 400, false},
  };
  for (const Case &c : cases) {
    const picture::FontLook font = picture::fontLook(c.name);
    EXPECT_EQ(cssFamily(font), c.family) << c.name;
    EXPECT_EQ(font.weight, c.weight) << c.name;
    EXPECT_EQ(font.italic, c.italic) << c.name;
  }
}

TEST(SvgText, TurnsTheTextByItsUpAndBaseVectors) {
  struct Case {
    Point first, second;  // the extent: y up, or y down
    Point up, base;
    const char *matrix;   // of the text, in picture coordinates
  };
  // The first two numbers are the base vector at length 1, the next two the up vector negated,
  // because the glyphs' own y runs downwards; the last two are the text's position. At 45 degrees,
  // 707 divided by the vector's length gives 0.707107. Vectors of zero length fall back to upright
  // text.
  const Case cases[] = {
      {{0, 0}, {1000, 1000}, {0, 1000}, {1000, 0}, "matrix(1 0 0 -1 100 200)"},     // upright, y up
      {{0, 1000}, {1000, 0}, {0, -1000}, {1000, 0}, "matrix(1 0 0 1 100 200)"},     // upright, y down
      {{0, 0}, {1000, 1000}, {-1000, 0}, {0, 1000}, "matrix(0 1 1 0 100 200)"},     // 90 degrees
      {{0, 1000}, {1000, 0}, {-1000, 0}, {0, -1000}, "matrix(0 -1 1 0 100 200)"},   // 90, y down
      {{0, 0}, {1000, 1000}, {-707, 707}, {707, 707}, "matrix(0.707107 0.707107 0.707107 -0.707107 100 200)"},
      {{0, 0}, {1000, 1000}, {0, 1000}, {-1000, 0}, "matrix(-1 0 0 -1 100 200)"},   // mirrored
      {{0, 0}, {1000, 1000}, {0, 0}, {0, 0}, "matrix(1 0 0 -1 100 200)"},           // no vectors
  };
  for (const Case &c : cases) {
    TestPicture p;
    p.setExtent(c.first, c.second);
    p.state().text.up = statePoint(c.up);
    p.state().text.base = statePoint(c.base);
    p.text({100, 200}, "A");
    EXPECT_EQ(attribute(texts(p.document()).at(0), "transform"), c.matrix);
  }
}

// A picture keeps what its texts share (the directions' part of the transform, a font's
// attributes) while it stays: texts that change it and change it back are each written as a
// picture of that text alone writes them.
TEST(SvgText, WritesEachTextWholeWhenDirectionAndFontChangeBetweenTexts) {
  struct Look {
    Point up, base;
    int32_t font;
  };
  // Direction and font change together first, then direction alone with the font kept, and the
  // last row returns to the first, so a kept value that is not renewed would show.
  const Look looks[] = {{{0, 1000}, {1000, 0}, 1}, {{-707, 707}, {707, 707}, 2}, {{0, 1000}, {1000, 0}, 2},
                        {{-1000, 0}, {0, 1000}, 1}, {{0, 1000}, {1000, 0}, 1}};
  auto draw = [](TestPicture &p, const Look &look, int i) {
    p.setFontList({"Swiss:Helvetica", "Roman:Tms Rmn Bold Italic"});
    p.state().text.up = statePoint(look.up);
    p.state().text.base = statePoint(look.base);
    p.state().text.font = look.font;
    p.text({static_cast<int32_t>(10 * i), 20}, "A & B");
  };
  TestPicture all;
  for (int i = 0; i < 5; ++i) draw(all, looks[i], i);
  const std::vector<std::string> written = texts(all.document());
  ASSERT_EQ(written.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    TestPicture alone;
    draw(alone, looks[i], i);
    EXPECT_EQ(written[static_cast<size_t>(i)], texts(alone.document()).at(0)) << i;
  }
  EXPECT_NE(written[0], written[1]);
}

TEST(SvgText, AlignsSizesAndColoursTheText) {
  struct Case {
    int horizontal, vertical;
    const char *anchor, *y;
  };
  // At height 50 the y offsets are fixed shares of the height: 0.8 gives 40, 0.72 gives 36, 0.36
  // gives 18 and -0.22 gives -11. Positive values move the letters down from the point. Alignments
  // out of range, like 7 and 9, act as the normal one and write no attribute.
  const Case cases[] = {
      {0, 0, "", ""},       {1, 4, "", ""},          {2, 1, "middle", "40"}, {3, 2, "end", "36"},
      {1, 3, "", "18"},     {2, 5, "middle", "-11"}, {7, 9, "", ""},
  };
  for (const Case &c : cases) {
    TestPicture p;
    p.setExtent({0, 0}, {1000, 1000});
    p.setFontList({"Swiss:Helvetica", "Roman:Tms Rmn Bold Italic"});
    devices::PictureState &a = p.state();
    a.text.height = 50;
    // Fonts count from 1, so this is the second name in the list.
    a.text.font = 2;
    a.text.color = 2;
    a.text.horizontalAlignment = c.horizontal;
    a.text.verticalAlignment = c.vertical;
    p.text({10, 10}, "x");
    std::string t = texts(p.document()).at(0);
    SCOPED_TRACE(t);
    EXPECT_EQ(attribute(t, "text-anchor"), c.anchor);
    EXPECT_EQ(attribute(t, "y"), c.y);
    EXPECT_EQ(attribute(t, "font-size"), "50");
    EXPECT_EQ(attribute(t, "font-family"), "Times, 'Times New Roman', serif");
    EXPECT_EQ(attribute(t, "font-weight"), "bold");
    EXPECT_EQ(attribute(t, "font-style"), "italic");
    EXPECT_EQ(attribute(t, "fill"), "#ff0000");
  }
}

TEST(SvgText, DrawsUnderlineOutlineAndShadowInTheirColours) {
  TestPicture p;
  p.setExtent({0, 1000}, {1000, 0});
  devices::PictureState &a = p.state();
  // With y growing down the page and up pointing to negative y, the text's matrix has no flip, and
  // the shadow's offset can be read straight from its last number: 100 + 100 * 50 / 500 = 110.
  a.text.height = 100;
  a.text.up = {0, -1000};
  a.text.color = 1;
  a.text.underline = {true, 1};
  p.text({0, 0}, "same");
  a.text.underline = {true, 2};
  p.text({0, 0}, "red line");
  a.text.underline = {};
  a.text.outline = {true, 4};
  a.text.shadow = {true, 8};
  p.text({100, 100}, "shadowed");
  a.text.shadow = {};
  a.text.underline = {true, 4};
  p.text({0, 0}, "outlined and underlined");
  a.text.underline = {true, 2};
  p.text({0, 0}, "outlined, red line");
  auto t = texts(p.document());
  // The five calls give 1, 2, 2, 1 and 2 elements: an underline of another colour or a shadow
  // costs a second element, written first so that the letters lie on top.
  ASSERT_EQ(t.size(), 8u);
  EXPECT_EQ(attribute(t[0], "text-decoration"), "underline");
  EXPECT_EQ(attribute(t[0], "fill"), "#000000");
  // A differently coloured underline: an underlined copy in its colour under the letters.
  EXPECT_EQ(attribute(t[1], "fill"), "#ff0000");
  EXPECT_EQ(attribute(t[1], "text-decoration"), "underline");
  EXPECT_EQ(attribute(t[2], "fill"), "#000000");
  EXPECT_EQ(attribute(t[2], "text-decoration"), "");
  // The shadow first, 50/500 of the height down the page, then the hollow outlined letters.
  EXPECT_EQ(attribute(t[3], "transform"), "matrix(1 0 0 1 100 110)");
  EXPECT_EQ(attribute(t[3], "fill"), "#aaaaaa");
  EXPECT_EQ(attribute(t[4], "transform"), "matrix(1 0 0 1 100 100)");
  EXPECT_EQ(attribute(t[4], "fill"), "none");
  EXPECT_EQ(attribute(t[4], "stroke"), "#0000ff");
  EXPECT_EQ(attribute(t[3], "stroke"), "") << "the shadow is solid";
  // Outlined and underlined in the outline's colour: the underline is outlined too.
  EXPECT_EQ(attribute(t[5], "fill"), "none");
  EXPECT_EQ(attribute(t[5], "stroke"), "#0000ff");
  EXPECT_EQ(attribute(t[5], "text-decoration"), "underline");
  EXPECT_EQ(attribute(t[6], "stroke"), "#ff0000");
  EXPECT_EQ(attribute(t[6], "text-decoration"), "underline");
  EXPECT_EQ(attribute(t[7], "stroke"), "#0000ff");
  EXPECT_EQ(attribute(t[7], "text-decoration"), "");
}

TEST(SvgText, FitsRestrictedTextAndEscapesTheCharacters) {
  TestPicture p;
  p.setExtent({0, 0}, {1000, 1000});
  // The box has a negative width, but textLength takes its size without the sign, 300. Byte 80 is
  // read as the euro sign, which is three bytes in UTF-8.
  p.restrictedText({-300, -20}, {5, 6}, "1 < 2 & \x80 5");
  p.text({5, 6}, "");
  auto t = texts(p.document());
  ASSERT_EQ(t.size(), 1u) << "empty text draws nothing";
  EXPECT_EQ(attribute(t[0], "textLength"), "300");
  EXPECT_EQ(attribute(t[0], "lengthAdjust"), "spacingAndGlyphs");
  EXPECT_NE(t[0].find(">1 &lt; 2 &amp; \xe2\x82\xac 5</text>"), std::string::npos) << t[0];
  EXPECT_EQ(attribute(t[0], "font-family"), "Helvetica, Arial, sans-serif") << "no font list";
}

}  // namespace
}  // namespace img::svg
