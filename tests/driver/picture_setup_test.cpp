// The picture-wide settings the driver receives: font list, colour table, viewport.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/driver/test_driver.h"

namespace {

using img::test::makeInstance;
using img::test::TestDriver;
using img::test::TestHost;
using Calls = std::vector<std::string>;

// The colours every picture's table starts with.
constexpr uint8_t kDefColTab[DRV_DEFAULT_COLOR_COUNT][3] = DRV_DEFAULT_COLORS;

// Gives each test its own host, driver and instance, already linked and with the 17 default fonts
// loaded. The instance only points at host and driver, so it is declared last and destroyed first.
class PictureSetupTest : public testing::Test {
 protected:
  void SetUp() override {
    instance = makeInstance(&host, &driver);
    img::test::loadDefaultFonts(*instance);
  }
  TestHost host;
  TestDriver driver;
  std::unique_ptr<FilterInstance> instance;
};

// A name is looked up among the face names and the substitute names, ignoring case, and the
// substitute goes to the driver in the table's own spelling. A name found in neither, such as
// Unknown Face, is passed on unchanged.
TEST_F(PictureSetupTest, FontNamesMapThroughTheFontTableIgnoringCase) {
  const char *names[] = {"swiss 721 bold", "Unknown Face", "roman:tms rmn italic", "SYSTEM FACE"};
  EXPECT_EQ(SetFarFontList(instance.get(), 4, names), 0);
  EXPECT_EQ(driver.calls, (Calls{"fontList 4 \"Swiss:Helvetica Bold\" \"Unknown Face\" "
                                 "\"Roman:Tms Rmn Italic\" \"Swiss:Helvetica\"",
                                 "inquireError 1"}));
}

TEST_F(PictureSetupTest, CountZeroSendsTheSubstituteNamesAndANegativeCountNone) {
  EXPECT_EQ(SetFontList(instance.get(), 0, nullptr), 0);
  ASSERT_EQ(driver.calls.size(), 2u);
  EXPECT_EQ(driver.calls[0].rfind("fontList 17 \"Swiss:Helvetica\" \"Swiss:Helvetica\"", 0), 0u);
  // The expected last name takes 28 characters: a blank, two quotes and 25 for the name itself.
  // Searching from 28 before the end therefore matches only if it closes the list.
  EXPECT_NE(driver.calls[0].find(" \"Roman:Tms Rmn Bold Italic\"", driver.calls[0].size() - 28),
            std::string::npos);

  driver.calls.clear();
  EXPECT_EQ(SetFarFontList(instance.get(), -1, nullptr), 0);
  // With an empty font table even count 0 leaves no names to send; the error inquiry still
  // happens.
  instance->fontCount = 0;
  EXPECT_EQ(SetFarFontList(instance.get(), 0, nullptr), 0);
  EXPECT_EQ(driver.calls, (Calls{"inquireError 1", "inquireError 1"}));
}

TEST_F(PictureSetupTest, SetFontListCutsTheListTo32AndReportsADriverError) {
  std::vector<const char *> names(40, "Courier");
  // 166 lies in the row 161 to 166, which maps to 13. That code must come back as the result and
  // reach the host in one status call.
  driver.raiseAfter("fontList", 166);
  EXPECT_EQ(SetFontList(instance.get(), 40, names.data()), 13);
  EXPECT_EQ(driver.calls[0].rfind("fontList 32 ", 0), 0u);
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(host.calls[0].code, 13);
}

TEST_F(PictureSetupTest, ColourTableRecordsCarryTheBytesInOrder) {
  EXPECT_EQ(SetColorTable(instance.get(), 0, 16, &kDefColTab[0][0]), 0);
  ASSERT_EQ(driver.calls.size(), 1u);
  EXPECT_EQ(driver.calls[0],
            "colorTable 0 16 255,255,255 0,0,0 255,0,0 0,255,0 0,0,255 0,255,255 255,255,0 "
            "255,0,255 170,170,170 85,85,85 127,0,0 0,127,0 0,0,127 0,127,127 127,127,0 127,0,127");

  const uint8_t two[] = {1, 2, 3, 250, 251, 252};
  EXPECT_EQ(SetColorTable(instance.get(), 300, 2, two), 0);
  EXPECT_EQ(driver.calls[1], "colorTable 300 2 1,2,3 250,251,252");
  EXPECT_EQ(SetColorTable(instance.get(), 0, -5, two), 0);  // nothing to send
  EXPECT_EQ(driver.calls.size(), 2u);

  const uint8_t background[] = {10, 20, 30};
  EXPECT_EQ(SetBackgroundColor(instance.get(), background), 0);
  EXPECT_EQ(driver.calls[2], "backgroundColor 10,20,30");
}

TEST_F(PictureSetupTest, ViewportCopiesNarrowOrWideAndScalesForModesOtherThan1) {
  DrvPoint extent[2];
  // The filler makes the 6 spare bytes of each coordinate non-zero, so the zeros found later prove
  // that they were not copied from here.
  std::memset(extent, 0xAB, sizeof extent);
  extent[0].x = -5;
  extent[0].y = 7;
  extent[1].x = 32000;
  extent[1].y = -32000;

  // 7 is the status the test driver's deviceViewport answers, while scalingMode answers 0, so the
  // result must come from the second call.
  EXPECT_EQ(SetViewport(instance.get(), 0, extent, 2), 7);
  EXPECT_EQ(driver.calls, (Calls{"scalingMode 2 1", "deviceViewport (-5,7) (32000,-32000)"}));
  const uint8_t zeros[6] = {};
  EXPECT_EQ(std::memcmp(driver.viewport[0].xRest, zeros, 6), 0);  // only the 16 bits travel
  EXPECT_EQ(std::memcmp(driver.viewport[1].yRest, zeros, 6), 0);

  driver.calls.clear();
  EXPECT_EQ(SetViewport(instance.get(), 1, extent, 1), 7);
  EXPECT_EQ(driver.calls, Calls{"deviceViewport (-5,7) (32000,-32000)"});
  EXPECT_EQ(std::memcmp(driver.viewport, extent, sizeof extent), 0);  // all 8 bytes of a slot
}

}  // namespace
