// The examples and the sample collection's pictures look the same in a real browser (headless
// Chromium) as in librsvg: rendered at one size, they agree pixel for pixel within
// anti-aliasing. That catches markup one renderer reads otherwise than the other (markers,
// patterns, text and fonts). The test skips when Chromium or rsvg-convert is absent
// (scripts/install-deps.sh installs both).
//
// How they are compared, both renderings composited on white, 640 pixels on the longer side:
// - pixel by pixel: at most 2% of the pixels may differ by more than 64 of 255 levels in a
//   colour channel (anti-aliased edges and patterns finer than a pixel differ that much in
//   up to 1%);
// - over blocks of 4 x 4 pixels, averaged, which evens out anti-aliasing and sub-pixel
//   placement: at most 0.1% of the blocks may differ by more than 40 levels (0.02% do at most
//   today). A piece drawn elsewhere, or not at all, or text set wider, fails this.
//
// Known differences:
// - librsvg 2.54 ignores textLength (text fitted to a width), which Chromium honours: both
//   render the documents without it (kept, the text example's justified lines fail the block
//   check).
// - Chromium puts the baseline of upright text on a whole pixel, librsvg anywhere: letters
//   stand up to half a pixel apart, which the block averages absorb. A shadow less than two
//   pixels below its text can vanish under it in Chromium, as the cropped text example shows
//   at this size; that picture is not among those compared.
// Fonts are pinned: both renderers see only the Liberation and DejaVu faces, unhinted, with
// the CSS families the device writes mapped onto them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/environment.h"
#include "support/browser_render.h"
#include "support/image_compare.h"
#include "support/process.h"
#include "support/svg_render.h"
#include "support/temp_dir.h"

namespace {

using namespace img::test;
namespace fs = std::filesystem;

constexpr int kPixelLevels = 64;
constexpr double kMaxDifferingPixels = 0.02;
constexpr int kBlock = 4;
constexpr int kBlockLevels = 40;
constexpr double kMaxDifferingBlocks = 0.001;
constexpr int kLongerSide = 640;

struct Picture {
  std::string name;
  bool example;          // examples/NAME.svg; else the sample NAME.GEM converted by gemconv
  bool cropped = false;  // converted with --crop --background none (examples/NAME.gem for an example)
};

class BrowserAgrees : public testing::TestWithParam<Picture> {};

TEST_P(BrowserAgrees, WithRsvg) {
  const std::string chromium = chromiumPath();
  if (chromium.empty()) GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
  if (!haveRsvgConvert()) GTEST_SKIP() << "rsvg-convert is not installed";
  TempDir dir;
  const Picture &picture = GetParam();
  std::string source = std::string(IMG_SOURCE_DIR) + "/examples/" + picture.name + ".svg";
  if (!picture.example || picture.cropped) {
    const std::string input = picture.example ? std::string(IMG_SOURCE_DIR) + "/examples/" + picture.name + ".gem"
                                              : samplesDir() + "/" + picture.name + ".GEM";
    if (!fs::exists(input)) GTEST_SKIP() << input << " is absent";
    source = dir.file("converted.svg");
    std::vector<std::string> command = {GEMCONV_PATH, "-q", input, "-o", source};
    if (picture.cropped) command.insert(command.end(), {"--crop", "--background", "none"});
    const ProcessResult converted = runProcess(command);
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
  }
  pinFonts(dir);
  // Without textLength, which one of the two renderers ignores.
  const std::string document =
      std::regex_replace(readFile(source), std::regex(R"re( textLength="[^"]*" lengthAdjust="[^"]*")re"), "");
  ASSERT_FALSE(document.empty()) << source;
  const std::string svg = dir.file("picture.svg");
  writeFile(svg, document);

  std::smatch box;
  ASSERT_TRUE(std::regex_search(document, box, std::regex(R"re(viewBox="\S+ \S+ (\S+) (\S+)")re")));
  const double boxWidth = std::stod(box[1]), boxHeight = std::stod(box[2]);
  const double scale = kLongerSide / std::max(boxWidth, boxHeight);
  const int width = std::max(1, static_cast<int>(std::lround(boxWidth * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(boxHeight * scale)));

  const RenderedSvg librsvg = renderSvg(svg, dir.file("rsvg.png"), width, height);
  ASSERT_TRUE(librsvg.rendered) << librsvg.error;
  const RenderedSvg browser = renderInChromium(chromium, svg, dir.file("chromium.png"), width, height);
  ASSERT_TRUE(browser.rendered) << browser.error;
  ASSERT_EQ(browser.width, librsvg.width);
  ASSERT_EQ(browser.height, librsvg.height);
  EXPECT_FALSE(browser.blank);
  const double pixels = differingFraction(librsvg, browser, 1, kPixelLevels);
  const double blocks = differingFraction(librsvg, browser, kBlock, kBlockLevels);
  RecordProperty("differing_pixels", std::to_string(pixels));
  RecordProperty("differing_blocks", std::to_string(blocks));
  std::printf("%s%s: %.3f%% of the pixels and %.3f%% of the blocks differ\n", picture.name.c_str(),
              picture.cropped ? " (cropped)" : "", 100 * pixels, 100 * blocks);
  EXPECT_LE(pixels, kMaxDifferingPixels) << "compare " << dir.file("rsvg.png") << " with " << dir.file("chromium.png");
  EXPECT_LE(blocks, kMaxDifferingBlocks) << "compare " << dir.file("rsvg.png") << " with " << dir.file("chromium.png");
  if (HasFailure() && std::getenv("IMG_KEEP_RENDERINGS") != nullptr) {  // into the current folder
    fs::copy_file(dir.file("rsvg.png"), picture.name + "-rsvg.png", fs::copy_options::overwrite_existing);
    fs::copy_file(dir.file("chromium.png"), picture.name + "-chromium.png", fs::copy_options::overwrite_existing);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, BrowserAgrees,
    testing::Values(Picture{"shapes", true}, Picture{"lines", true}, Picture{"fills", true}, Picture{"text", true},
                    Picture{"BULLETIN", false}, Picture{"DEMO", false}, Picture{"DOCTOR", false},
                    Picture{"ELECTRC4", false}, Picture{"EVENTS", false}, Picture{"FFT", false},
                    Picture{"FIRSTAID", false}, Picture{"FLUSSPL2", false}, Picture{"FLWCHRT2", false},
                    Picture{"FRUIT", false}, Picture{"PHONE", false}, Picture{"TRACTOR", false},
                    Picture{"shapes", true, true}, Picture{"ELECTRC4", false, true}, Picture{"FLWCHRT2", false, true},
                    Picture{"PHONE", false, true}),
    [](const auto &info) {
      return info.param.name + (info.param.example ? "_example" : "_sample") + (info.param.cropped ? "_cropped" : "");
    });

}  // namespace
