// Text output, font mapping and the text attributes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "gem/import_harness.h"
#include "support/gem_builder.h"

namespace img::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

// Checks how text records become driver calls: character translation, choice of font, size,
// direction, alignment and effects. bodyOf() appends the end record and returns only the calls the
// records caused, so the expected lists can be short and exact. Attribute records take effect on
// the text that follows them, which is why they stand first in each file. The font tests also
// depend on the shared FilterInstance, whose font table outlives a run; those that fill or inspect
// it reset it first so that earlier tests cannot influence them.
std::vector<std::string> bodyOf(GemFile file) { return runImport(file.end().bytes()).body(); }

// The input is in code page 437: 0x82 is e acute and becomes 0xe9, 0xe1 is sharp s and becomes
// 0xdf, and the tab comes out as a blank. The explicit length of 6 counts each escape as one byte.
// The literal after \xf8 is split because the C would otherwise be read as another hex digit.
TEST(Text, CharactersAreTranslatedToCodePage1004) {
  EXPECT_THAT(bodyOf(GemFile().text(10, 20, std::string("Caf\x82\t\xe1", 6))),
              ElementsAre("transparency 1", "textFontIndex 1", "text (10,20) 1 \"Caf\\xe9 \\xdf\""));
  // The degree and micro signs.
  EXPECT_THAT(bodyOf(GemFile().text(0, 0, "180\xf8" "C 5\xe6m")),
              ElementsAre("transparency 1", "textFontIndex 1", "text (0,0) 1 \"180\\xb0C 5\\xb5m\""));
}

// The box passed to restrictedText is the length from the record, 300, and the height set earlier,
// 40, both negated.
TEST(Text, JustifiedTextFitsTheLengthAtTheCharacterHeight) {
  // GDP 10: position, length and an ignored value, the two spacing flags, the characters.
  const auto body = bodyOf(GemFile()
                               .record(12, {{0, 40}})
                               .record(11, {{10, 20}, {300, 0}}, {1, 1, 'A', 'B', 'C'}, 10));
  EXPECT_THAT(body, ElementsAre("characterHeight 40", "transparency 1", "textFontIndex 1",
                                "restrictedText (-300,-40) (10,20) 1 \"ABC\""));
}

// Without characters the text call is never made, although transparency has already been sent. The
// justified record holds just its two spacing flags, which do not count as text.
TEST(Text, EmptyTextsEndTheRunWith1281) {
  const ImportRun text = runImport(GemFile().record(8, {{1, 1}}).end().bytes());
  EXPECT_EQ(text.result, 1281);
  EXPECT_THAT(text.body(), ElementsAre("transparency 1"));
  const ImportRun justified = runImport(GemFile().record(11, {{1, 1}, {5, 0}}, {0, 0}, 10).end().bytes());
  EXPECT_EQ(justified.result, 1281);
}

// Number and effects are combined: 14 with effects 5 (bits 1 and 4) gives font 17, while 1 gives 8
// with bit 1 and 6 with bit 4. The numbers 0 and 200 fall back to font 1.
TEST(Text, FontNumberAndEffectsChooseTheDriverFont) {
  struct Case {
    int16_t number;
    int16_t effects;
    int font;
  } cases[] = {
      {14, 0, 14}, {14, 5, 17}, {1, 0, 1}, {1, 1, 8}, {1, 4, 6}, {8, 0, 8}, {0, 0, 1}, {200, 0, 1}, {17, 0, 17},
  };
  for (const Case &c : cases) {
    const auto body = bodyOf(GemFile().record(106, {}, {c.effects}).record(21, {}, {c.number}).text(0, 0, "a"));
    EXPECT_THAT(body, Contains("textFontIndex " + std::to_string(c.font))) << c.number << "/" << c.effects;
  }
}

// Font indexes count from 1, so a match in slot 1 is sent as 2. The lower-case face name shows
// that case is ignored.
TEST(Text, AProfileFontTableIsSentAndMapped) {
  resetInstance();
  ImportOptions options;
  options.setup = [](FilterInstance &instance) {
    instance.fontCount = 2;
    std::strcpy(instance.faceNames[0], "Dutch 801 Roman");
    std::strcpy(instance.substituteNames[0], "Times");
    std::strcpy(instance.faceNames[1], "dutch 801 bold");
    std::strcpy(instance.substituteNames[1], "Times Bold");
  };
  const std::string file = GemFile().record(21, {}, {16}).text(0, 0, "a").record(21, {}, {14}).text(0, 0, "b").end().bytes();
  const ImportRun run = runImport(file, options);
  EXPECT_THAT(run.lines, Contains("fontList 2 \"Times\" \"Times Bold\""));
  EXPECT_THAT(run.body(), ElementsAre("transparency 1", "textFontIndex 2", "text (0,0) 1 \"a\"", "transparency 1",
                                      "textFontIndex 1", "text (0,0) 1 \"b\""));
  // The font table is left as it was: a second import makes the same calls.
  const ImportRun again = runImport(file);
  EXPECT_EQ(again.lines, run.lines);
  EXPECT_STREQ(sharedInstance().substituteNames[1], "Times Bold");
  resetInstance();
}

// A face matches a slot's whole name, case aside, within the slot's bytes: a longer name that
// begins with the face does not, nor does a slot without its terminator.
TEST(Text, FontNumbersMatchWholeFaceNamesWithinTheirSlots) {
  // The table is shared state, so it is reset before the test and again afterwards to keep these
  // names out of later imports.
  resetInstance();
  ImportOptions options;
  options.setup = [](FilterInstance &instance) {
    instance.fontCount = 3;
    std::strcpy(instance.faceNames[0], "Dutch 801 Bold Italic");
    std::strcpy(instance.substituteNames[0], "Times Italic");
    // This fills the slot to its last byte and leaves no terminator, so a comparison that relied
    // on one would run on into whatever follows.
    std::memset(instance.faceNames[1], 'x', sizeof instance.faceNames[1]);
    std::strcpy(instance.substituteNames[1], "Courier");
    std::strcpy(instance.faceNames[2], "DUTCH 801 BOLD");
    std::strcpy(instance.substituteNames[2], "Times Bold");
  };
  struct Case {
    int16_t number;
    const char *font;
  } cases[] = {{17, "textFontIndex 1"}, {16, "textFontIndex 3"}, {15, "textFontIndex 2"}};
  // Number 16 must pass over slot 0, whose longer name starts with the same words, and find the
  // upper-case name in slot 2, sent as index 3.
  for (const Case &c : cases) {
    const ImportRun run = runImport(GemFile().record(21, {}, {c.number}).text(0, 0, "a").end().bytes(), options);
    EXPECT_THAT(run.body(), Contains(c.font)) << c.number;
  }
  resetInstance();
}

// Choices are remembered from one import to the next only for the same table: a name changed
// between imports is chosen by afresh.
TEST(Text, AFontTableChangedBetweenImportsIsChosenByAfresh) {
  resetInstance();
  auto table = [](const char *second) {
    ImportOptions options;
    options.setup = [second](FilterInstance &instance) {
      instance.fontCount = 2;
      std::strcpy(instance.faceNames[0], "Dutch 801 Roman");
      std::strcpy(instance.substituteNames[0], "Times");
      std::strcpy(instance.faceNames[1], "Dutch 801 Bold");
      // Clearing the whole slot makes its bytes depend on the new name alone, not on what an
      // earlier import left there.
      std::memset(instance.substituteNames[1], 0, sizeof instance.substituteNames[1]);
      std::strcpy(instance.substituteNames[1], second);
    };
    return options;
  };
  // Effect 1 asks for a bold variant of font 14. Only the substitute name differs between the
  // runs: "Times Bold" is chosen as font 2, and with "Times Light" the choice falls back to font
  // 1. A remembered choice would make the second or third run fail.
  const std::string boldText = GemFile().record(106, {}, {1}).record(21, {}, {14}).text(0, 0, "a").end().bytes();
  EXPECT_THAT(runImport(boldText, table("Times Bold")).body(), Contains("textFontIndex 2"));
  EXPECT_THAT(runImport(boldText, table("Times Light")).body(), Contains("textFontIndex 1"));
  EXPECT_THAT(runImport(boldText, table("Times Bold")).body(), Contains("textFontIndex 2"));
  resetInstance();
}

// The first import writes its 17 default fonts into the instance, so the second starts with a
// filled table. It must still make the same calls as the first.
TEST(Text, DefaultFontsStayInTheInstanceAndASecondImportSendsTheSame) {
  resetInstance();
  const std::string file = GemFile().record(21, {}, {9}).text(0, 0, "a").end().bytes();
  const ImportRun first = runImport(file);
  EXPECT_EQ(sharedInstance().fontCount, 17);
  EXPECT_STREQ(sharedInstance().substituteNames[13], "Roman:Tms Rmn");
  const ImportRun second = runImport(file);
  EXPECT_EQ(first.lines, second.lines);
  EXPECT_THAT(first.body(), Contains("textFontIndex 9"));
}

// A point is 1/72 inch, so 12 points at 1200 units per inch are 12 * 1200 / 72 = 200 units. Opcode
// 12 gives the height directly in units, as the second value of its vertex.
TEST(Text, HeightsInUnitsAndInPoints) {
  GemHeader scaled;  // 1200 units per inch
  scaled.window[2] = scaled.window[3] = 1200;
  scaled.page[0] = scaled.page[1] = 254;
  EXPECT_THAT(bodyOf(GemFile(scaled).record(107, {}, {12})), ElementsAre("characterHeight 200"));
  EXPECT_THAT(bodyOf(GemFile().record(12, {{0, 33}})), ElementsAre("characterHeight 33"));
  // Without a page size the point size cannot be scaled: the height in force stays, and
  // justified text keeps using it.
  EXPECT_THAT(bodyOf(GemFile().record(12, {{0, 33}}).record(107, {}, {12}).record(11, {{0, 0}, {10, 0}}, {0, 0, 'x'}, 10)),
              ElementsAre("characterHeight 33", "transparency 1", "textFontIndex 1",
                          "restrictedText (-10,-33) (0,0) 1 \"x\""));
}

// Angles are in tenths of a degree. At 900 the up vector points left and the base line up; when y
// grows downward the base line's y changes sign, so the text turns the same way on the page.
TEST(Text, RotationInBothCoordinateModes) {
  GemHeader down;
  down.window[1] = 1000;
  down.window[3] = 0;
  EXPECT_THAT(bodyOf(GemFile().record(13, {}, {900})), ElementsAre("characterOrientation (-1000,0) (0,1000)"));
  EXPECT_THAT(bodyOf(GemFile(down).record(13, {}, {900})), ElementsAre("characterOrientation (-1000,0) (0,-1000)"));
  EXPECT_THAT(bodyOf(GemFile().record(13, {}, {0})), ElementsAre("characterOrientation (0,1000) (1000,0)"));
}

// The horizontal values 0 to 2 become 1 to 3, whereas the vertical ones follow no simple order,
// and 3 and 4 share the result 5. Out-of-range values, 7 and 9, behave like 0.
TEST(Text, AlignmentMapsBothDirections) {
  struct Case {
    int16_t horizontal, vertical;
    const char *line;
  } cases[] = {
      {0, 0, "textAlignment 1 4 0 0"}, {1, 1, "textAlignment 2 3 0 0"}, {2, 2, "textAlignment 3 2 0 0"},
      {0, 3, "textAlignment 1 5 0 0"}, {0, 4, "textAlignment 1 5 0 0"}, {0, 5, "textAlignment 1 1 0 0"},
      {7, 9, "textAlignment 1 4 0 0"},
  };
  for (const Case &c : cases)
    EXPECT_THAT(bodyOf(GemFile().record(39, {}, {c.horizontal, c.vertical})), ElementsAre(c.line)) << c.line;
}

// Colour 19 is sent as 3. An effects record sends all three effects, switched on or off, with the
// colour in force at that moment; bit 8 is the underline. The change to colour 5 sends no effects
// by itself, so they take it up only with the next effects record.
TEST(Text, EffectsUseTheTextColourInForce) {
  const auto body = bodyOf(GemFile()
                               .record(22, {}, {19})
                               .record(106, {}, {0x38})
                               .record(22, {}, {5})
                               .record(106, {}, {0x08}));
  EXPECT_THAT(body, ElementsAre("textColor 3", "underline 1 3", "outline 1 0 3", "shadow 1 3 (0,50)", "textColor 5",
                                "underline 1 5", "outline 0 0 5", "shadow 0 5 (0,50)"));
}

// Escape 99 brackets a group with 80 and 81. The text inside it must be sent to the driver, and
// the bar that follows it must not appear as a rectangle call of its own.
TEST(Text, TextEndsACaptureWithoutKeepingAnything) {
  const auto body = bodyOf(GemFile()
                               .record(5, {}, {80}, 99)
                               .text(1, 2, "t")
                               .record(11, {{0, 0}, {1, 1}}, {}, 1)
                               .record(5, {}, {81}, 99));
  EXPECT_THAT(body, Contains("text (1,2) 1 \"t\""));
  EXPECT_THAT(body, Not(Contains("rectangle (0,0) (1,1)")));
}

}  // namespace
}  // namespace img::test
