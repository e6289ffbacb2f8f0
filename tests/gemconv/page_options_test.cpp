// gemconv --crop and --background: the page of the picture, handed to the device as settings
// after its name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gemconv_run.h"

namespace {

using namespace img::test;

// Runs gemconv on one example drawing with different page, format and resolution options and
// examines the files it writes. The page options are judged by comparing with a plain conversion:
// the root element may change, the drawing may not. A trace output shows the settings as the
// device received them in its name. Wrong option values must end with exit code 1 and, where a
// value was given, a message naming what is accepted.
const std::string kExample = std::string(IMG_SOURCE_DIR) + "/examples/shapes.gem";

// The text up to the end of the `<svg ...` start tag, without its '>'. Searching from "<svg"
// passes over the '>' of an XML declaration before it.
std::string rootOf(const std::string &svg) { return svg.substr(0, svg.find('>', svg.find("<svg"))); }

TEST(GemconvPage, CropsAndLeavesThePageTransparentOnRequest) {
  TempDir dir;
  ASSERT_EQ(gemconv({"-q", kExample, "-o", dir.file("plain.svg")}).exitCode, 0);
  const auto cropped = gemconv({"-q", "--crop", "--background", "none", kExample, "-o", dir.file("crop.svg")});
  ASSERT_EQ(cropped.exitCode, 0) << cropped.err;
  const std::string plain = readFile(dir.file("plain.svg")), crop = readFile(dir.file("crop.svg"));
  EXPECT_NE(rootOf(crop), rootOf(plain));
  // From the first "<g" on the two documents are byte for byte the same, so cropping changes the
  // page around the drawing and not its coordinates.
  EXPECT_EQ(plain.substr(plain.find("<g")), crop.substr(crop.find("<g"))) << "the same drawing";
  EXPECT_TRUE(crop.find("<rect width=\"5000\"") == std::string::npos) << "no background";
  expectRendersAtItsSize(dir.file("crop.svg"));
  if (haveRsvgConvert()) {  // a transparent page: the corners of the cropped picture are clear
    const RenderedSvg png = renderSvg(dir.file("crop.svg"), dir.file("crop.png"));
    ASSERT_TRUE(png.rendered);
    // Four bytes to a pixel with alpha last, so index 3 is the opacity of the first pixel, a
    // corner of the picture.
    EXPECT_EQ(png.rgba[3], 0);
  }

  ASSERT_EQ(gemconv({"-q", "--background", "page", kExample, "-o", dir.file("page.svg")}).exitCode, 0);
  // `page` names the default, so giving it must produce the same bytes as leaving the option out.
  EXPECT_EQ(readFile(dir.file("page.svg")), plain);
  const auto trace = gemconv({"-q", "--crop", "--background", "none", kExample, "-o", dir.file("out.trace")});
  ASSERT_EQ(trace.exitCode, 0) << trace.err;
  EXPECT_NE(readFile(dir.file("out.trace")).find("openWorkstation \"trace;crop;background=none\""), std::string::npos);

  const auto wrong = gemconv({"--background", "blue", kExample, "-o", dir.file("x.svg")});
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_NE(wrong.err.find("--background takes none or page"), std::string::npos) << wrong.err;
  // The option stands last and so has no value to take.
  EXPECT_EQ(gemconv({kExample, "-o", dir.file("x.svg"), "--background"}).exitCode, 1);
}

TEST(GemconvPage, PicksTheDeviceFromTheExtensionOrTheFormatAndTheResolutionWithDpi) {
  TempDir dir;
  struct Case {
    std::vector<std::string> options;
    const char *output;
    const char *begins;  // the output's first bytes
  };
  // The extension is matched without regard to case (b.PDF), and `-f` is stronger than the
  // extension: e.png holds a PDF. The name d.img relies on `-f`.
  const Case cases[] = {
      {{}, "a.png", "\x89PNG"},        {{}, "b.PDF", "%PDF-"},          {{}, "c.svg", "<?xml"},
      {{"-f", "png"}, "d.img", "\x89PNG"}, {{"-f", "pdf"}, "e.png", "%PDF-"}, {{}, "f.trace", "hostTexts"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-q", kExample, "-o", dir.file(c.output)});
    const auto run = gemconv(args);
    ASSERT_EQ(run.exitCode, 0) << c.output << ": " << run.err;
    EXPECT_EQ(readFile(dir.file(c.output)).rfind(c.begins, 0), 0u) << c.output;
  }
  // 250 x 150 mm at 150 dots per inch; the device hears "png;dpi=150".
  ASSERT_EQ(gemconv({"-q", "--dpi", "150", kExample, "-o", dir.file("dpi.png")}).exitCode, 0);
  const RenderedSvg png = readPng(dir.file("dpi.png"));
  ASSERT_TRUE(png.rendered) << png.error;
  // Sizes are rounded up to whole pixels: 250 / 25.4 * 150 is 1476.4 and gives 1477, 150 / 25.4 *
  // 150 is 885.8 and gives 886.
  EXPECT_EQ(png.width, 1477);
  EXPECT_EQ(png.height, 886);
  // One below the range, one above it, a fraction and a word: only whole numbers from 1 to 9600
  // are taken.
  for (const char *bad : {"0", "9601", "1.5", "x"}) {
    const auto wrong = gemconv({"--dpi", bad, kExample, "-o", dir.file("x.png")});
    EXPECT_EQ(wrong.exitCode, 1) << bad;
    EXPECT_NE(wrong.err.find("--dpi needs a number from 1 to 9600"), std::string::npos) << wrong.err;
  }
}

}  // namespace
