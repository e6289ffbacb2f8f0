// The png and pdf devices through the real libqv_unx2.so: their settings, their pages and
// what they do with pictures no page can hold.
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
using img::test::readFile;
using img::test::readPng;
using img::test::value;

int16_t open(const DriverHandle *d, const char *device, const std::string &output) {
  return static_cast<int16_t>(call<DRV_OPEN_WORKSTATION>(d, device, output.c_str(), 0, uint64_t{0}, nullptr));
}

// A picture `width` x `height` units, `mm` millimetres each (0: no physical size), on a
// background of rgb(10, 20, 30): a filled rectangle in its middle and a line of text.
void sendPicture(const DriverHandle *d, int16_t width, int16_t height, double mm) {
  const drvrgb background{10, 20, 30};
  call<DRV_BACKGROUND_COLOR>(d, &background);
  const DrvPoint extent[2] = {pt(0, 0), pt(width, height)};
  call<DRV_VDC_EXTENT>(d, extent);
  call<DRV_SCALING_MODE>(d, mm > 0 ? 1 : 2, mm);
  call<DRV_BEGIN_PICTURE_BODY>(d);
  call<DRV_INTERIOR_STYLE>(d, DRV_INTERIOR_SOLID);
  const DrvColorRecord red = value(2);
  call<DRV_FILL_COLOR>(d, &red);
  const DrvPoint box[2] = {pt(static_cast<int16_t>(width / 4), static_cast<int16_t>(height / 4)),
                           pt(static_cast<int16_t>(width / 2), static_cast<int16_t>(height / 2))};
  call<DRV_RECTANGLE>(d, box);
  const DrvPoint at = pt(static_cast<int16_t>(width / 4), static_cast<int16_t>(height * 3 / 4));
  call<DRV_TEXT>(d, &at, 1, "Caf\xe9");
  call<DRV_END_PICTURE>(d);
}

struct Converted {
  int16_t opened = -1, closed = -1;
  std::string file;
};

Converted convert(const char *device, const std::string &output, int16_t width = 2000, int16_t height = 1000,
                  double mm = 0.1) {
  DriverLibrary library;
  const DriverHandle driver = library.open();
  Converted result;
  result.opened = open(&driver, device, output);
  if (result.opened == 0) {
    sendPicture(&driver, width, height, mm);
    result.closed = static_cast<int16_t>(call<DRV_CLOSE_WORKSTATION>(&driver));
  }
  call<DRV_CLOSE_DRIVER>(&driver);
  result.file = readFile(output);
  return result;
}

TEST(CairoDevices, TakeTheirSettingsAndRefuseOthers) {
  struct Case {
    const char *device;
    int16_t status;
  };
  const Case cases[] = {
      {"png", 0},           {"PNG;dpi=150", 0},   {"png;crop;background=none;dpi=72", 0},
      {"png;dpi=0", 21},    {"png;dpi=9601", 21}, {"png;dpi=1.5", 21},
      {"png;dpi", 21},      {"png;zoom=2", 21},   {"pdf", 0},
      {"Pdf;crop", 0},      {"pdf;background=page", 0},
      {"pdf;dpi=150", 21},  {"pdf;crop=yes", 21},
  };
  img::test::TempDir dir;
  for (const Case &c : cases) {
    DriverLibrary library;
    const DriverHandle driver = library.open();
    EXPECT_EQ(open(&driver, c.device, dir.file("out")), c.status) << c.device;
    call<DRV_CLOSE_DRIVER>(&driver);
  }
  DriverLibrary library;
  const DriverHandle driver = library.open();
  EXPECT_EQ(open(&driver, "png", dir.file("missing/out.png")), DRV_STATUS_OUTPUT_NOT_CREATED);
  call<DRV_CLOSE_DRIVER>(&driver);
}

TEST(CairoDevices, SizeThePageByItsMillimetresAndTheResolution) {
  img::test::TempDir dir;
  struct Case {
    const char *device;
    int16_t width, height;
    double mm;
    int pixelsAcross, pixelsDown;
  };
  const Case cases[] = {
      {"png", 2000, 1000, 0.1, 756, 378},           // 200 x 100 mm at 96 dpi, part pixels counted
      {"png;dpi=150", 2000, 1000, 0.1, 1182, 591},  //
      {"png", 300, 200, 0, 300, 200},               // no physical size: a unit a CSS pixel
      {"png;dpi=192", 300, 200, 0, 600, 400},
  };
  for (const Case &c : cases) {
    const Converted out = convert(c.device, dir.file("page.png"), c.width, c.height, c.mm);
    ASSERT_EQ(out.closed, 0) << c.device;
    const auto png = readPng(dir.file("page.png"));
    ASSERT_TRUE(png.rendered) << png.error;
    EXPECT_EQ(png.width, c.pixelsAcross) << c.device;
    EXPECT_EQ(png.height, c.pixelsDown) << c.device;
    // The page in the background colour, the rectangle's middle red (the y axis up).
    const auto pixel = [&](int x, int y) { return &png.rgba[(static_cast<size_t>(y) * png.width + x) * 4]; };
    EXPECT_EQ(pixel(1, 1)[0], 10);
    EXPECT_EQ(pixel(1, 1)[2], 30);
    EXPECT_EQ(pixel(1, 1)[3], 255);
    const unsigned char *middle = pixel(png.width * 3 / 8, png.height * 5 / 8);
    EXPECT_EQ(middle[0], 255);
    EXPECT_EQ(middle[1], 0);
  }
  const Converted pdf = convert("pdf", dir.file("page.pdf"));
  ASSERT_EQ(pdf.closed, 0);
  EXPECT_EQ(pdf.file.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.file.find("/MediaBox [ 0 0 566.929134 283.464567 ]"), std::string::npos);  // 200 x 100 mm
}

TEST(CairoDevices, CropThePageToWhatIsDrawnAndLeaveItTransparent) {
  img::test::TempDir dir;
  ASSERT_EQ(convert("png;crop;background=none", dir.file("crop.png"), 300, 200, 0).closed, 0);
  const auto png = readPng(dir.file("crop.png"));
  ASSERT_TRUE(png.rendered) << png.error;
  // The rectangle (75 x 50 units) and the text above it, not the 300 x 200 page.
  EXPECT_LT(png.width, 150);
  EXPECT_LT(png.height, 150);
  EXPECT_GE(png.width, 75);
  EXPECT_EQ(png.rgba[png.rgba.size() - 1], 255) << "the rectangle's corner at the bottom right";
  EXPECT_EQ(png.rgba[(static_cast<size_t>(png.width) - 1) * 4 + 3], 0) << "nothing drawn at the top right";
}

TEST(CairoDevices, DrawPicturesNoPageCanHoldSmaller) {
  img::test::TempDir dir;
  // 65534 units across, without a physical size: an image within 64 megapixels.
  ASSERT_EQ(convert("png", dir.file("huge.png"), -32767, 32767, 0).closed, 0);
  const auto png = readPng(dir.file("huge.png"));
  ASSERT_TRUE(png.rendered) << png.error;
  EXPECT_LE(static_cast<double>(png.width) * png.height, 64.0 * 1024 * 1024);
  EXPECT_GT(png.width, 4000);
  // Degenerate text frames, ellipses and arcs are skipped, not drawn wrongly or crashed on.
  DriverLibrary library;
  const DriverHandle driver = library.open();
  ASSERT_EQ(open(&driver, "pdf", dir.file("odd.pdf")), 0);
  const DrvPoint flat[2] = {pt(1000, 0), pt(1000, 0)};
  call<DRV_CHARACTER_ORIENTATION>(&driver, flat);
  const DrvPoint at = pt(10, 10);
  call<DRV_TEXT>(&driver, &at, 1, "flat");
  call<DRV_RESTRICTED_TEXT>(&driver, &at, &at, 1, "");
  const DrvPoint centre = pt(100, 100), ends[2] = {pt(200, 200), pt(300, 300)}, vectors[2] = {pt(1, 0), pt(0, 1)};
  call<DRV_ELLIPSE>(&driver, &centre, ends);
  call<DRV_ELLIPTICAL_ARC_CLOSE>(&driver, &centre, ends, vectors, 0);
  call<DRV_CIRCULAR_ARC_CENTRE>(&driver, &centre, vectors, 0u);
  const DrvSizeRecord huge = value(32767);
  call<DRV_MARKER_SIZE>(&driver, &huge);
  call<DRV_POLYMARKER>(&driver, 1, &centre);
  call<DRV_LINE_END_STYLE>(&driver, DRV_ENDS_BOTH, DRV_END_ARROW, std::bit_cast<uint64_t>(1e300),
                           std::bit_cast<uint64_t>(-1.0));
  call<DRV_POLYLINE>(&driver, 2, ends);
  // Closing the driver with the workstation open still writes the picture.
  call<DRV_CLOSE_DRIVER>(&driver);
  EXPECT_EQ(readFile(dir.file("odd.pdf")).substr(0, 5), "%PDF-");
}

}  // namespace
