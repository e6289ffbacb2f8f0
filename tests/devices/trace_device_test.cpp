// The trace device's lines: one call of every operation and the exact line it gives.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tests/devices/driver_library.h"

namespace {

using img::driver::call;
using img::test::DriverLibrary;
using img::test::pt;
using img::test::value;

// One operation call and the trace line it must give, without the newline, which joined() adds.
struct TraceCase {
  std::function<void(const DriverHandle *)> call;
  const char *line;
};

// These records are at namespace scope so that the lambdas below can use them without capturing
// anything, and so that the pointers passed to the driver stay valid.
const DrvPoint kRect[2] = {pt(0, 0), pt(100, 100)};
const DrvPoint kThree[3] = {pt(0, 0), pt(100, 0), pt(100, 100)};
const DrvPoint kVectors[2] = {pt(1000, 0), pt(-866, 499)};
const DrvPoint kCentre = pt(50, 50);
// 0x1FF keeps 0xFF, which is 255, and 0x100 keeps 0, so the second colour is traced as
// rgb(255,0,0).
const drvrgb kColors[2] = {{255, 255, 255}, {0x1FF, 0, 0x100}};  // only the low byte counts
const DrvColorRecord kColor3 = value(3);
const DrvAlignment kAlignment{1, 4};
const uint64_t kZeros[2] = {0, 0};
// Eight rows of eight pixels, one byte a row; the trace shows each byte as two upper-case hex
// digits.
const uint8_t kPattern[8] = {0xFF, 0xFF, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x80};
const char *const kFonts[2] = {"Swiss:Helvetica", "Roman:Tms Rmn"};

// Every operation once, after the open, in table order.
const std::vector<TraceCase> &traceCases() {
  // Built on the first call and shared by both tests, one of which also uses its size. Line,
  // marker and hatch numbers come out as signed 16-bit values, 65518 as -18, while the circular
  // arc's 65535 stays unsigned. A count of 0 prints no points even when a pointer is given, and a
  // null text prints as null without quotes.
  static const std::vector<TraceCase> cases = {
      {[](auto d) { call<DRV_BEGIN_PICTURE>(d, ""); }, "beginPicture \"\""},
      {[](auto d) { call<DRV_BEGIN_PICTURE_BODY>(d); }, "beginPictureBody"},
      {[](auto d) { call<DRV_END_PICTURE>(d); }, "endPicture"},
      {[](auto d) { call<DRV_VDC_TYPE>(d, 0); }, "vdcType 0"},
      {[](auto d) { call<DRV_INTEGER_PRECISION>(d, 16); }, "integerPrecision 16"},
      {[](auto d) { call<DRV_INDEX_PRECISION>(d, 16); }, "indexPrecision 16"},
      {[](auto d) { call<DRV_COLOR_PRECISION>(d, 8); }, "colorPrecision 8"},
      {[](auto d) { call<DRV_COLOR_INDEX_PRECISION>(d, 16); }, "colorIndexPrecision 16"},
      {[](auto d) { call<DRV_FONT_LIST>(d, 2, kFonts); },
       "fontList 2 \"Swiss:Helvetica\" \"Roman:Tms Rmn\""},
      {[](auto d) { call<DRV_SCALING_MODE>(d, 1, 0.254); }, "scalingMode 1 0.254"},
      {[](auto d) { call<DRV_VDC_EXTENT>(d, kRect); }, "vdcExtent (0,0) (100,100)"},
      {[](auto d) { call<DRV_BACKGROUND_COLOR>(d, &kColors[0]); },
       "backgroundColor rgb(255,255,255)"},
      {[](auto d) { call<DRV_AUXILIARY_COLOR>(d, &kColor3); }, "auxiliaryColor 3"},
      {[](auto d) { call<DRV_TRANSPARENCY>(d, 1); }, "transparency 1"},
      {[](auto d) { call<DRV_POLYLINE>(d, 3, kThree); }, "polyline 3 (0,0) (100,0) (100,100)"},
      {[](auto d) { call<DRV_POLYMARKER>(d, 1, kThree); }, "polymarker 1 (0,0)"},
      {[](auto d) {
         // Covers the three escapes of a traced text: a byte outside ASCII becomes \xe9, a quote
         // gets a backslash before it, and a backslash is doubled. The text ends in a backslash
         // and a quote, so the line ends in \\\"" with the closing quote.
         const DrvPoint at = pt(10, 20);
         call<DRV_TEXT>(d, &at, 1, "Caf\xe9 \"x\\\"");
       },
       "text (10,20) 1 \"Caf\\xe9 \\\"x\\\\\\\"\""},
      {[](auto d) {
         // The extent comes before the position, and negative coordinates keep their sign. The tab
         // shows that control characters are written as two hex digits, \x09.
         const DrvPoint extent = pt(-120, -13), at = pt(10, 20);
         call<DRV_RESTRICTED_TEXT>(d, &extent, &at, 1, "ab\tc");
       },
       "restrictedText (-120,-13) (10,20) 1 \"ab\\x09c\""},
      {[](auto d) { call<DRV_POLYGON>(d, 0, kThree); }, "polygon 0"},
      {[](auto d) { call<DRV_RECTANGLE>(d, kRect); }, "rectangle (0,0) (100,100)"},
      {[](auto d) { call<DRV_CIRCLE>(d, &kCentre, 10u); }, "circle (50,50) 10"},
      {[](auto d) { call<DRV_CIRCULAR_ARC_CENTRE>(d, &kCentre, kVectors, 65535u); },
       "circularArcCentre (50,50) (1000,0) (-866,499) 65535"},
      {[](auto d) { call<DRV_CIRCULAR_ARC_CENTRE_CLOSE>(d, &kCentre, kVectors, 7u, 0); },
       "circularArcCentreClose (50,50) (1000,0) (-866,499) 7 0"},
      {[](auto d) { call<DRV_ELLIPSE>(d, &kCentre, kRect); }, "ellipse (50,50) (0,0) (100,100)"},
      {[](auto d) { call<DRV_ELLIPTICAL_ARC>(d, &kCentre, kRect, kVectors); },
       "ellipticalArc (50,50) (0,0) (100,100) (1000,0) (-866,499)"},
      {[](auto d) { call<DRV_ELLIPTICAL_ARC_CLOSE>(d, &kCentre, kRect, kVectors, 0); },
       "ellipticalArcClose (50,50) (0,0) (100,100) (1000,0) (-866,499) 0"},
      {[](auto d) {
         // A single pair of radii, passed by address; it has to live until the call returns, which
         // a local of the lambda does.
         const DrvPoint radii = pt(9, 4);
         call<DRV_ROUNDED_RECTANGLE>(d, kRect, &radii);
       },
       "roundedRectangle (0,0) (100,100) (9,4)"},
      {[](auto d) { call<DRV_LINE_TYPE>(d, 65534); }, "lineType -2"},
      {[](auto d) {
         // Widths and sizes are passed as records like the colours, and the trace shows just the
         // number held in them.
         const DrvWidthRecord width = value(3);
         call<DRV_LINE_WIDTH>(d, &width);
       },
       "lineWidth 3"},
      {[](auto d) { call<DRV_LINE_COLOR>(d, &kColor3); }, "lineColor 3"},
      {[](auto d) { call<DRV_MARKER_TYPE>(d, 65518); }, "markerType -18"},
      {[](auto d) {
         const DrvSizeRecord size = value(40);
         call<DRV_MARKER_SIZE>(d, &size);
       },
       "markerSize 40"},
      {[](auto d) { call<DRV_MARKER_COLOR>(d, &kColor3); }, "markerColor 3"},
      {[](auto d) { call<DRV_TEXT_FONT_INDEX>(d, 17); }, "textFontIndex 17"},
      {[](auto d) { call<DRV_TEXT_PRECISION>(d, 1); }, "textPrecision 1"},
      {[](auto d) { call<DRV_TEXT_COLOR>(d, &kColor3); }, "textColor 3"},
      {[](auto d) { call<DRV_CHARACTER_HEIGHT>(d, 200); }, "characterHeight 200"},
      {[](auto d) {
         // Two vectors passed as one array; the trace writes them in array order.
         const DrvPoint orientation[2] = {pt(0, -1000), pt(1000, 0)};
         call<DRV_CHARACTER_ORIENTATION>(d, orientation);
       },
       "characterOrientation (0,-1000) (1000,0)"},
      {[](auto d) { call<DRV_TEXT_ALIGNMENT>(d, &kAlignment, kZeros); }, "textAlignment 1 4 0 0"},
      {[](auto d) { call<DRV_INTERIOR_STYLE>(d, 3); }, "interiorStyle 3"},
      {[](auto d) { call<DRV_FILL_COLOR>(d, &kColor3); }, "fillColor 3"},
      {[](auto d) { call<DRV_HATCH_INDEX>(d, 65523); }, "hatchIndex -13"},
      {[](auto d) { call<DRV_PATTERN_INDEX>(d, 17); }, "patternIndex 17"},
      {[](auto d) { call<DRV_EDGE_TYPE>(d, 5); }, "edgeType 5"},
      {[](auto d) {
         const DrvWidthRecord width = value(2);
         call<DRV_EDGE_WIDTH>(d, &width);
       },
       "edgeWidth 2"},
      {[](auto d) { call<DRV_EDGE_COLOR>(d, &kColor3); }, "edgeColor 3"},
      {[](auto d) { call<DRV_EDGE_VISIBILITY>(d, 0); }, "edgeVisibility 0"},
      {[](auto d) { call<DRV_PATTERN_TABLE>(d, 17, 8, 8, 0, kPattern); },
       "patternTable 17 8 8 0 FF FF 80 00 FF FF 00 80"},
      {[](auto d) { call<DRV_COLOR_TABLE>(d, 0, 2, kColors); },
       "colorTable 0 2 rgb(255,255,255) rgb(255,0,0)"},
      {[](auto d) { call<DRV_UNDERLINE>(d, 1, &kColor3); }, "underline 1 3"},
      {[](auto d) {
         // The driver takes the flag, the colour and the offset, and the offset is traced last, as
         // a point.
         const DrvPoint offset = pt(0, 50);
         call<DRV_SHADOW>(d, 0, &kColor3, &offset);
       },
       "shadow 0 3 (0,50)"},
      {[](auto d) { call<DRV_OUTLINE>(d, 1, 0, &kColor3); }, "outline 1 0 3"},
      {[](auto d) { call<DRV_EXTRA_ATTRIBUTE_1>(d, 0); }, "extraAttribute1 0"},
      {[](auto d) { call<DRV_EXTRA_ATTRIBUTE_2>(d, -7); }, "extraAttribute2 -7"},
      {[](auto d) {
         // The doubles 2.0 and 1.0 are passed as raw 64 bits. The trace has to turn them back into
         // numbers and prints them as 2 and 1.
         call<DRV_LINE_END_STYLE>(d, 3, 4, std::bit_cast<uint64_t>(2.0),
                                  std::bit_cast<uint64_t>(1.0));
       },
       "lineEndStyle 3 4 2 1"},
      {[](auto d) {
         // Starts at a value other than 0, so the check below proves that the driver wrote the
         // flag and did not just leave it alone. The query itself is traced too, with its first
         // argument only.
         uint32_t flag = 7;
         drvError error{};
         call<DRV_INQUIRE_ERROR>(d, 1, &flag, &error);
         EXPECT_EQ(flag, 0u);
       },
       "inquireError 1"},
      {[](auto d) { call<DRV_RESET_ERROR>(d); }, "resetError"},
      {[](auto d) { call<DRV_ACTIVATE_WORKSTATION>(d, "trace"); }, "activateWorkstation \"trace\""},
      {[](auto d) { call<DRV_DEACTIVATE_WORKSTATION>(d); }, "deactivateWorkstation"},
      {[](auto d) { call<DRV_DEVICE_VIEWPORT>(d, kRect); }, "deviceViewport (0,0) (100,100)"},
      {[](auto d) { call<DRV_HOST_TEXTS>(d, "a", nullptr, ""); }, "hostTexts \"a\" null \"\""},
  };
  return cases;
}

// Each line ends in a newline, the last one too, which matches the file as the device writes it.
std::string joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const auto &line : lines) text += line + "\n";
  return text;
}

TEST(TraceDevice, WritesOneExactLinePerOperation) {
  img::test::TempDir dir;
  const std::string out = dir.file("out.trace");
  DriverLibrary library;
  const DriverHandle driver = library.open();
  // Stops here when the library did not load; the calls below go through the table.
  ASSERT_NE(driver.table, nullptr);

  // Calls before the open are held and written first.
  call<DRV_HOST_TEXTS>(&driver, "one", "two", "three");
  // The 42 is traced as a number, but the pointer only as 1 for present, so the line does not
  // change with the address from run to run.
  ASSERT_EQ(call<DRV_OPEN_WORKSTATION>(&driver, "trace", out.c_str(), 0, uint64_t{42},
                                       static_cast<void *>(&library)),
            0);
  // The held hostTexts call comes before the open in the file, although it was made when there was
  // no output yet.
  std::vector<std::string> expected = {
      "hostTexts \"one\" \"two\" \"three\"",
      "openWorkstation \"trace\" \"" + out + "\" 0 42 1",
  };
  // The calls run in the order of the list and share one open device, so the file can be compared
  // as a whole and a missing, extra or misplaced line shows up.
  for (const auto &c : traceCases()) {
    c.call(&driver);
    expected.push_back(c.line);
  }
  // Closing the workstation gives status 0, but it does not end the trace: only closeDriver does.
  EXPECT_EQ(call<DRV_CLOSE_WORKSTATION>(&driver), 0);
  call<DRV_POLYLINE>(&driver, 1, kThree);  // the trace sees calls up to closeDriver
  call<DRV_CLOSE_DRIVER>(&driver);
  call<DRV_POLYLINE>(&driver, 1, kThree);  // and none after it
  expected.insert(expected.end(), {"closeWorkstation", "polyline 1 (0,0)", "closeDriver"});

  // Read after closeDriver, when the output is complete.
  EXPECT_EQ(img::test::readFile(out), joined(expected));
}

// Compares counts, so the sum holds only while each case uses a slot of its own. A new operation
// in the table needs a new entry in traceCases(), or this test fails.
TEST(TraceDevice, EveryOperationOfTheTableHasALine) {
  DriverLibrary library;
  const DriverHandle driver = library.open();
  size_t offered = 0;
  // The comparison gives true or false, which adds 1 for a filled slot and 0 for an empty one.
  for (int slot = 0; slot < DRV_TABLE_SIZE; ++slot) offered += driver.table[slot] != nullptr;
  // The cases, the open and the two closes cover every slot the driver offers.
  EXPECT_EQ(offered, traceCases().size() + 3);
}

}  // namespace
