// Attribute records as the driver receives them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gem/import_harness.h"
#include "support/gem_builder.h"

namespace img::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Takes the file by value because end() appends to it, and the cases are const. The result leaves
// out the lines sent before the first record.
std::vector<std::string> bodyOf(GemFile file) { return runImport(file.end().bytes()).body(); }

TEST(Attributes, EachRecordMapsToTheDriversValues) {
  struct Case {
    const char *name;
    GemFile file;
    std::vector<std::string> lines;
  };
  // Builds a metafile with a single record, so every line in the body comes from that record.
  auto one = [](uint16_t opcode, std::vector<GemVertex> v, std::vector<int16_t> i) {
    GemFile f;
    f.record(opcode, v, i);
    return f;
  };
  // Line attributes go to the edges as well. Values out of range fall back, as line types 0 and 7
  // do to 1. Colours wrap after 16: 20 gives 4 and 17 gives 1, and of 0x0102 only the low byte, 2,
  // counts. Two line ends share one call for 1 1, but take one call each for 0 2; an unknown end
  // such as 7 acts like 0.
  const Case cases[] = {
      {"line type 2", one(15, {}, {2}), {"lineType -2", "edgeType -2"}},
      {"line type 6", one(15, {}, {6}), {"lineType 5", "edgeType 5"}},
      {"line type 7", one(15, {}, {7}), {"lineType 1", "edgeType 1"}},
      {"line type 0", one(15, {}, {0}), {"lineType 1", "edgeType 1"}},
      {"line width", one(16, {{3, 0}}, {}), {"lineWidth 3", "edgeWidth 3"}},
      {"line colour 20", one(17, {}, {20}), {"lineColor 4", "edgeColor 4"}},
      {"line colour low byte", one(17, {}, {0x0102}), {"lineColor 2", "edgeColor 2"}},
      {"marker type 4", one(18, {}, {4}), {"markerType -18"}},
      {"marker type 6", one(18, {}, {6}), {"markerType -11"}},
      {"marker type 9", one(18, {}, {9}), {"markerType 1"}},
      {"marker height", one(19, {{0, 12}}, {}), {"markerSize 12"}},
      {"marker colour", one(20, {}, {17}), {"markerColor 1"}},
      {"interior 4", one(23, {}, {4}), {"interiorStyle 2"}},
      {"interior 9", one(23, {}, {9}), {"interiorStyle 0"}},
      {"fill colour 20", one(25, {}, {20}), {"fillColor 4"}},
      {"perimeter 5", one(104, {}, {5}), {"edgeVisibility 1"}},
      {"perimeter 0", one(104, {}, {0}), {"edgeVisibility 0"}},
      {"ends 1 1", one(108, {}, {1, 1}), {"lineEndStyle 3 4 2 1"}},
      {"ends 0 2", one(108, {}, {0, 2}), {"lineEndStyle 1 2 1 1", "lineEndStyle 2 1 1 1"}},
      {"ends 7 2", one(108, {}, {7, 2}), {"lineEndStyle 1 2 1 1", "lineEndStyle 2 1 1 1"}},
  };
  for (const Case &c : cases) EXPECT_EQ(bodyOf(c.file), c.lines) << c.name;
}

TEST(Attributes, FillIndexActsOnTheInteriorStyleInForce) {
  // The same index means a hatch, a pattern or nothing, depending on the style set before it.
  // Hatches run from 1 to 12, so 0 and 13 send no line, and pattern 8 turns into the solid style
  // 1.
  struct Case {
    const char *name;
    int16_t style;
    int16_t index;
    std::vector<std::string> lines;  // what the index record sends
  } cases[] = {
      {"hatch 7", 3, 7, {"hatchIndex -13"}},
      {"hatch 1", 3, 1, {"hatchIndex 3"}},
      {"hatch 12", 3, 12, {"hatchIndex -15"}},
      {"hatch 0", 3, 0, {}},
      {"hatch 13", 3, 13, {}},
      {"user-defined 3", 4, 3, {"auxiliaryColor 0", "patternIndex 3"}},
      {"pattern 8", 2, 8, {"interiorStyle 1"}},
      {"pattern 5", 2, 5, {"auxiliaryColor 0", "interiorStyle 2", "patternIndex 5"}},
      {"solid", 1, 5, {}},
  };
  for (const Case &c : cases) {
    const auto body = bodyOf(GemFile().record(23, {}, {c.style}).record(24, {}, {c.index}));
    // The style record sends the first line, which the comparison skips; begin() + 1 needs that
    // line to exist.
    ASSERT_GE(body.size(), 1u) << c.name;
    EXPECT_EQ(std::vector<std::string>(body.begin() + 1, body.end()), c.lines) << c.name;
  }
  // An index before any interior style only keeps the index.
  EXPECT_THAT(bodyOf(GemFile().record(24, {}, {3})), ElementsAre());
}

TEST(Attributes, ExtraPatternsAreSentOnFirstUseOnly) {
  // Index 9 is the first to need an extra pattern. It becomes driver pattern 17 and index 10
  // becomes 18, that is index + 8.
  const auto body = bodyOf(GemFile().record(23, {}, {2}).record(24, {}, {9}).record(24, {}, {10}));
  std::vector<std::string> expected = {"interiorStyle 2", "auxiliaryColor 0", "transparency 0",
                                       "patternTable 17 8 8 0 FF FF 80 00 FF FF 00 80"};
  std::vector<std::string> tables;
  // The text "patternTable " has 13 characters, so the two digits of the pattern number start at
  // position 13.
  for (const auto &line : body)
    if (line.rfind("patternTable", 0) == 0) tables.push_back(line.substr(13, 2));
  // Two index records that both need extra patterns still give 16 tables, 17 to 32, so the second
  // one did not send them again.
  EXPECT_EQ(tables.size(), 16u);
  EXPECT_EQ(tables.front(), "17");
  EXPECT_EQ(tables.back(), "32");
  EXPECT_THAT(body, testing::Contains("patternTable 22 8 8 0 C0 71 1C 0F E3 C1 01 E0"));
  EXPECT_THAT(body, testing::Contains("patternTable 32 8 8 0 01 01 10 10 80 80 08 08"));
  EXPECT_THAT(std::vector<std::string>(body.begin(), body.begin() + 4), ElementsAreArray(expected));
  // The tail shows the end of the first index record, then the second, which goes straight to its
  // three lines without any table.
  EXPECT_THAT(std::vector<std::string>(body.end() - 5, body.end()),
              ElementsAre("interiorStyle 2", "patternIndex 17", "auxiliaryColor 0", "interiorStyle 2",
                          "patternIndex 18"));
}

TEST(Attributes, Escape80SendsTheRawFillSettingsAgain) {
  // The escape itself carries no fill values, so the last three lines can only come from settings
  // kept from the records before it: colour, then style, then index.
  const auto body = bodyOf(GemFile()
                               .record(25, {}, {20})
                               .record(23, {}, {3})
                               .record(24, {}, {7})
                               .record(5, {}, {80}, 99));
  EXPECT_THAT(body, ElementsAre("fillColor 4", "interiorStyle 3", "hatchIndex -13", "fillColor 4",
                                "interiorStyle 3", "hatchIndex -13"));
}

}  // namespace
}  // namespace img::test
