// The svg device through the real libqv_unx2.so: the operations as the filter sends them.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "support/svg_render.h"
#include "support/temp_dir.h"
#include "tests/devices/driver_library.h"

namespace {

using img::driver::call;
using img::test::DriverLibrary;
using img::test::pt;
using img::test::value;

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A picture as the interpreter sends one: the settings, then a few elements of each kind.
void sendPicture(const DriverHandle *d) {
  const char *const fonts[] = {"Swiss:Helvetica", "Swiss:Helvetica Bold", "Roman:Tms Rmn Italic"};
  call<DRV_FONT_LIST>(d, 3, fonts);
  call<DRV_BEGIN_PICTURE>(d, "PHONE.GEM");
  const drvrgb white{255, 255, 255};
  call<DRV_BACKGROUND_COLOR>(d, &white);
  const DrvPoint extent[2] = {pt(0, 0), pt(2000, 1000)};
  call<DRV_VDC_EXTENT>(d, extent);
  // Mode 1 takes the factor as millimetres per unit: an extent of 2000 by 1000 units at 0.1 makes
  // the page 200 mm by 100 mm.
  call<DRV_SCALING_MODE>(d, 1, 0.1);
  call<DRV_DEVICE_VIEWPORT>(d, extent);
  call<DRV_BEGIN_PICTURE_BODY>(d);
  drvrgb colors[17] = {};
  // Entry 2 gets red 30 and green 0x107, which must come out as #1e0700; entry 16 gets red 240 and
  // becomes #f00700. Both colours are looked for in the finished document, so changing this
  // formula changes the strings the test expects.
  for (int i = 0; i < 17; ++i) colors[i] = {static_cast<uint32_t>(i * 15), 0x100u + 7, 0};  // low bytes count
  call<DRV_COLOR_TABLE>(d, 0, 17, colors);
  const DrvPoint up[2] = {pt(0, 1000), pt(1000, 0)};
  call<DRV_CHARACTER_ORIENTATION>(d, up);

  const DrvColorRecord red = value(2), sixteen = value(16), width = value(12);
  call<DRV_LINE_TYPE>(d, 65534);  // -2 in the low 16 bits
  call<DRV_LINE_WIDTH>(d, &width);
  call<DRV_LINE_COLOR>(d, &red);
  call<DRV_LINE_END_STYLE>(d, 3, 4, std::bit_cast<uint64_t>(2.0), std::bit_cast<uint64_t>(1.0));
  const DrvPoint line[3] = {pt(100, 100), pt(600, 400), pt(900, 100)};
  call<DRV_POLYLINE>(d, 3, line);

  // One byte for each of the eight rows, a set bit being a painted cell. The first row is full, so
  // it becomes a single run across the whole tile, eight cells of 3.91 units or 31.28.
  const uint8_t rows[8] = {0xFF, 0xFF, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x80};
  const DrvColorRecord aux = value(0);
  call<DRV_AUXILIARY_COLOR>(d, &aux);
  call<DRV_TRANSPARENCY>(d, 0);
  call<DRV_PATTERN_TABLE>(d, 17, 8, 8, 0, rows);
  call<DRV_INTERIOR_STYLE>(d, 2);
  call<DRV_PATTERN_INDEX>(d, 17);
  call<DRV_FILL_COLOR>(d, &sixteen);
  const DrvPoint box[2] = {pt(1000, 100), pt(1400, 400)};
  call<DRV_RECTANGLE>(d, box);

  call<DRV_INTERIOR_STYLE>(d, 3);
  call<DRV_HATCH_INDEX>(d, 65523);  // -13
  call<DRV_EDGE_VISIBILITY>(d, 1);
  call<DRV_EDGE_COLOR>(d, &red);
  const DrvPoint centre = pt(1700, 300), ends[2] = {pt(1900, 300), pt(1700, 400)};
  call<DRV_ELLIPSE>(d, &centre, ends);
  // The vectors count by their direction alone: with radius 150 the arc runs from 1850,300 to
  // 1700,450, although the vectors are 1000 long. With the closing argument 0 the outline goes
  // back through the centre, so a pie slice is drawn.
  const DrvPoint vectors[2] = {pt(1000, 0), pt(0, 1000)};
  call<DRV_CIRCULAR_ARC_CENTRE_CLOSE>(d, &centre, vectors, 150u, 0);

  call<DRV_MARKER_TYPE>(d, 65518);  // -18, a square
  // Size 40 puts the square's sides 20 units from its centre, so the mark at 200,800 spans 180 to
  // 220 and 780 to 820.
  const DrvSizeRecord size = value(40);
  call<DRV_MARKER_SIZE>(d, &size);
  const DrvPoint marks[2] = {pt(200, 800), pt(300, 800)};
  call<DRV_POLYMARKER>(d, 2, marks);

  call<DRV_TRANSPARENCY>(d, 1);
  call<DRV_TEXT_FONT_INDEX>(d, 2);
  call<DRV_CHARACTER_HEIGHT>(d, 72);
  call<DRV_TEXT_COLOR>(d, &red);
  const DrvAlignment centred{2, 4};
  const uint64_t zeros[2] = {0, 0};
  call<DRV_TEXT_ALIGNMENT>(d, &centred, zeros);
  const DrvPoint at = pt(1000, 700);
  // The text is sent with one byte a character; \xe9 has to arrive in the document as the two
  // UTF-8 bytes c3 a9, and the ampersand as an entity.
  call<DRV_TEXT>(d, &at, 1, "T\xe9l\xe9phone & co");
  call<DRV_END_PICTURE>(d);
}

TEST(SvgDevice, WritesThePictureItReceivedWhenTheWorkstationCloses) {
  img::test::TempDir dir;
  const std::string out = dir.file("phone.svg");
  DriverLibrary library;
  const DriverHandle driver = library.open();
  ASSERT_EQ(call<DRV_OPEN_WORKSTATION>(&driver, "SVG", out.c_str(), 0, uint64_t{0}, nullptr), 0);
  call<DRV_ACTIVATE_WORKSTATION>(&driver, "SVG");
  sendPicture(&driver);
  call<DRV_DEACTIVATE_WORKSTATION>(&driver);
  EXPECT_EQ(img::test::readFile(out), "") << "nothing is written before the close";
  EXPECT_EQ(static_cast<int16_t>(call<DRV_CLOSE_WORKSTATION>(&driver)), 0);
  call<DRV_CLOSE_DRIVER>(&driver);

  const std::string svg = img::test::readFile(out);
  SCOPED_TRACE(svg);
  EXPECT_TRUE(has(svg, "width=\"200mm\" height=\"100mm\" viewBox=\"0 0 2000 1000\""));
  EXPECT_TRUE(has(svg, "<title>PHONE.GEM</title>"));
  // Flips y for the drawing, whose extent grows upwards while svg's y grows downwards: a point at
  // y 100 lands at 1000 - 100 = 900.
  EXPECT_TRUE(has(svg, "<g transform=\"matrix(1 0 0 -1 0 1000)\">"));
  // The width 12 scales everything here: dashes of 12 and 4 widths give 144 and 48, and each head
  // is a triangle 36 long and 36 across. The line stops 18 units before its end points, half a
  // head, so that it ends inside the head. From 100,100 towards 600,400 those 18 units are 15.43
  // across and 9.26 up.
  EXPECT_TRUE(has(svg, "<path d=\"M115.43 109.26L600 400L887.27 112.73\" fill=\"none\" stroke=\"#1e0700\" "
                       "stroke-width=\"12\" stroke-dasharray=\"144,48\"/>\n<path d=\"M100 100L140.13 103.09L121.61 "
                       "133.96zM900 100L887.27 138.18L861.82 112.73z\" fill=\"#1e0700\"/>"));
  EXPECT_TRUE(has(svg, "<path d=\"M0 0h31.28v3.91h-31.28z"));  // pattern 17's first row, in colour 16
  EXPECT_TRUE(has(svg, "fill=\"#f00700\"/></pattern>"));
  EXPECT_TRUE(has(svg, "<rect x=\"1000\" y=\"100\" width=\"400\" height=\"300\" fill=\"url(#p1)\"/>"));
  EXPECT_TRUE(has(svg, "rotate(-30)"));  // hatch -13
  EXPECT_TRUE(has(svg, "<ellipse cx=\"1700\" cy=\"300\" rx=\"200\" ry=\"100\" fill=\"url(#h2)\" "
                       "stroke=\"#1e0700\" stroke-width=\"2.5\"/>"));  // the edge's own width and type
  EXPECT_TRUE(has(svg, "<path d=\"M1850 300A150 150 0 0 1 1700 450L1700 300Z\""));
  EXPECT_TRUE(has(svg, "<path d=\"M180 780L220 780L220 820L180 820zM280 780L320 780L320 820L280 820z\""));
  // The text turns y over once more within the flipped group, so that its letters stand upright.
  EXPECT_TRUE(has(svg, "<text transform=\"matrix(1 0 0 -1 1000 700)\" font-family=\"Helvetica, Arial, "
                       "sans-serif\" font-size=\"72\" font-weight=\"bold\" text-anchor=\"middle\" "
                       "xml:space=\"preserve\" fill=\"#1e0700\">T\xc3\xa9l\xc3\xa9phone &amp; co</text>"));

  if (img::test::haveRsvgConvert()) {
    auto png = img::test::renderSvg(out, dir.file("phone.png"));
    ASSERT_TRUE(png.rendered) << png.error;
    EXPECT_FALSE(png.blank);
    EXPECT_NEAR(png.width, img::test::svgPixelSize(svg).width, 1);
    EXPECT_NEAR(png.height, img::test::svgPixelSize(svg).height, 1);
  }

  // The same operations give the same bytes.
  const std::string again = dir.file("again.svg");
  // This session differs in the case of the device name and leaves out activation and
  // deactivation, yet must give the same bytes. The ids p1 and h2 therefore have to start afresh
  // with each picture.
  const DriverHandle second = library.open();
  ASSERT_EQ(call<DRV_OPEN_WORKSTATION>(&second, "svg", again.c_str(), 0, uint64_t{0}, nullptr), 0);
  sendPicture(&second);
  call<DRV_CLOSE_WORKSTATION>(&second);
  EXPECT_EQ(img::test::readFile(again), svg);
}

TEST(SvgDevice, IgnoresWhatComesOutsideTheOpenWorkstation) {
  img::test::TempDir dir;
  const std::string out = dir.file("out.svg");
  DriverLibrary library;
  const DriverHandle driver = library.open();
  const DrvPoint line[2] = {pt(1, 2), pt(3, 4)};
  call<DRV_POLYLINE>(&driver, 2, line);
  const DrvPoint extent[2] = {pt(0, 0), pt(100, 100)};
  call<DRV_VDC_EXTENT>(&driver, extent);  // settings made before the open are in force
  ASSERT_EQ(call<DRV_OPEN_WORKSTATION>(&driver, "svg", out.c_str(), 0, uint64_t{0}, nullptr), 0);
  // No points, a negative count, and null points or position: each call has to be dropped without
  // a crash and without spoiling the status of the close.
  call<DRV_POLYLINE>(&driver, 0, line);
  call<DRV_POLYLINE>(&driver, -5, line);
  call<DRV_POLYLINE>(&driver, 2, nullptr);
  call<DRV_TEXT>(&driver, nullptr, 1, "x");
  EXPECT_EQ(call<DRV_CLOSE_WORKSTATION>(&driver), 0);
  const std::string written = img::test::readFile(out);
  call<DRV_POLYLINE>(&driver, 2, line);
  call<DRV_CLOSE_DRIVER>(&driver);
  EXPECT_EQ(img::test::readFile(out), written);
  EXPECT_TRUE(has(written, "viewBox=\"0 0 100 100\""));
  EXPECT_FALSE(has(written, "<path")) << written;
  EXPECT_FALSE(has(written, "<text")) << written;
}

TEST(SvgDevice, WritesWhereTheOpenParameterSays) {
  img::test::TempDir dir;
  for (const char *name : {"-", ""}) {
    DriverLibrary library;
    const DriverHandle driver = library.open();
    testing::internal::CaptureStdout();
    ASSERT_EQ(call<DRV_OPEN_WORKSTATION>(&driver, "svg", name, 0, uint64_t{0}, nullptr), 0);
    call<DRV_CLOSE_WORKSTATION>(&driver);
    call<DRV_CLOSE_DRIVER>(&driver);
    const std::string printed = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the very start, so nothing may be
    // printed ahead of the xml declaration.
    EXPECT_EQ(printed.rfind("<?xml", 0), 0u) << name;
    EXPECT_TRUE(has(printed, "</svg>\n")) << name;
  }
  DriverLibrary library;
  const DriverHandle driver = library.open();
  const std::string missing = dir.file("no/such/dir/out.svg");
  EXPECT_EQ(call<DRV_OPEN_WORKSTATION>(&driver, "svg", missing.c_str(), 0, uint64_t{0}, nullptr),
            DRV_STATUS_OUTPUT_NOT_CREATED);
  // Linux lets /dev/full be opened but fails writes to it with no space left, so the error shows
  // at the close. The same driver is used again here, so the refused open must leave it usable.
  ASSERT_EQ(call<DRV_OPEN_WORKSTATION>(&driver, "svg", "/dev/full", 0, uint64_t{0}, nullptr), 0);
  EXPECT_EQ(static_cast<int16_t>(call<DRV_CLOSE_WORKSTATION>(&driver)), DRV_STATUS_OUTPUT_FAILED);

  // A driver closed with the workstation still open writes the picture all the same.
  const std::string out = dir.file("unclosed.svg");
  const DriverHandle other = library.open();
  ASSERT_EQ(call<DRV_OPEN_WORKSTATION>(&other, "svg", out.c_str(), 0, uint64_t{0}, nullptr), 0);
  call<DRV_CLOSE_DRIVER>(&other);
  EXPECT_TRUE(has(img::test::readFile(out), "</svg>\n"));
}

}  // namespace

namespace {

// Settings after the device's name lay out the page; a setting the device does not know
// refuses the open as an unknown device does.
TEST(SvgDevice, TakesPageSettingsAfterItsName) {
  img::test::TempDir dir;
  auto write = [&](const char *device) -> std::string {
    const std::string out = dir.file("page.svg");
    // Every call uses the same path; without the removal an earlier document could be read as the
    // result of this one.
    std::remove(out.c_str());
    DriverLibrary library;
    const DriverHandle driver = library.open();
    const int16_t status = static_cast<int16_t>(call<DRV_OPEN_WORKSTATION>(&driver, device, out.c_str(), 0, uint64_t{0}, nullptr));
    if (status != 0) {
      call<DRV_CLOSE_DRIVER>(&driver);
      return "status " + std::to_string(status);
    }
    sendPicture(&driver);
    call<DRV_CLOSE_WORKSTATION>(&driver);
    call<DRV_CLOSE_DRIVER>(&driver);
    return img::test::readFile(out);
  };
  const std::string plain = write("svg");
  EXPECT_TRUE(has(plain, "viewBox=\"0 0 2000 1000\""));
  EXPECT_TRUE(has(plain, "<rect width=\"2000\" height=\"1000\" fill=\"#ffffff\"/>"));
  EXPECT_EQ(write("svg;background=page"), plain);
  EXPECT_EQ(write("svg;;"), plain);

  // Names of device and setting are matched without regard to case. The drawn elements leave
  // margins inside the extent, so a crop must give another viewBox.
  const std::string cropped = write("SVG;Crop");
  EXPECT_FALSE(has(cropped, "viewBox=\"0 0 2000 1000\"")) << cropped;
  EXPECT_TRUE(has(cropped, "fill=\"#ffffff\"/>"));
  const std::string both = write("svg;crop;background=none");
  EXPECT_FALSE(has(both, "fill=\"#ffffff\"")) << both;
  // Cuts the document off at the end of the root tag, so the page's size and viewBox are compared
  // but not the content: leaving out the background must not change what is cropped.
  auto rootOf = [](const std::string &svg) { return svg.substr(0, svg.find('>', svg.find("<svg"))); };
  EXPECT_EQ(rootOf(both), rootOf(cropped));
  EXPECT_EQ(write("svg;background=none;crop"), both);

  // In turn: a longer word, a value on a setting that takes none, a missing value, an unknown
  // value, and a device name that merely starts like a known one.
  for (const char *refused : {"svg;cropped", "svg;crop=1", "svg;background", "svg;background=blue", "svgx;crop"})
    EXPECT_EQ(write(refused), "status " + std::to_string(DRV_STATUS_UNKNOWN_DEVICE)) << refused;
}

}  // namespace
