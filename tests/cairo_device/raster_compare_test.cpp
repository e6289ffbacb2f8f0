// The png and pdf devices draw what the svg device writes: each picture converted to PNG, and
// to PDF rendered by poppler, agrees with librsvg's rendering of its SVG within anti-aliasing.
// The test skips when rsvg-convert or poppler's tools are absent (scripts/install-deps.sh
// installs both); the sample pictures when the sample collection is.
//
// How they are compared, composited on white, at 96 dots per inch, fonts pinned to the
// Liberation and DejaVu faces:
// - pixel by pixel: at most 3% of the pixels may differ by more than 64 of 255 levels in a
//   colour channel;
// - over 4 x 4 blocks, averaged, which evens out anti-aliasing and the phase of patterns finer
//   than a pixel: at most 1.5% of the blocks may differ by more than 48 levels. A piece drawn
//   elsewhere or not at all fails it.
//
// Known differences, where the bounds are wider:
// - librsvg 2.54 ignores textLength: restricted text (GEM Draw's justified text, in most
//   samples) keeps its natural width there, while the devices fit it to its width; those
//   lines are most of the differing blocks.
// - librsvg lays text out with HarfBuzz, which kerns by the faces' GPOS tables; the devices kern
//   by their kern tables, which agree on the pinned faces up to a fraction of a pixel.
// - poppler rasterizes a PDF's pattern tiles to whole pixels and draws their seams: in fill
//   patterns finer than a pixel the phase differs, which the block comparison absorbs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "support/environment.h"
#include "support/image_compare.h"
#include "support/process.h"
#include "support/svg_render.h"
#include "support/temp_dir.h"

namespace {

using namespace img::test;
namespace fs = std::filesystem;

constexpr int kPixelLevels = 64;
constexpr double kMaxDifferingPixels = 0.03;  // 2.9% at most today (the fill patterns as PDF)
constexpr int kBlock = 4;
constexpr int kBlockLevels = 48;
constexpr double kMaxDifferingBlocks = 0.015;  // 1% at most today (justified text)
// poppler's own renderer (pdftoppm) snaps pattern tiles to whole pixels: 1.5% of the blocks
// differ at most in pictures without patterns, 6.9% in the sample richest in them.
constexpr double kMaxDifferingBlocksInPdftoppm = 0.02;
constexpr double kMaxDifferingPatternBlocksInPdftoppm = 0.08;

// The path of a program on the search path, or "".
std::string programPath(const std::string &name) {
  const ProcessResult found = runProcess({"/bin/sh", "-c", "command -v " + name});
  if (found.exitCode != 0) return {};
  std::string path = found.out;
  while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
  return path;
}

struct Picture {
  std::string name;
  bool example;            // examples/NAME.gem; else the sample NAME.GEM
  bool cropped = false;    // converted with --crop --background none
  bool patterned = false;  // rich in fill patterns
};

void PrintTo(const Picture &picture, std::ostream *out) { *out << picture.name << (picture.cropped ? " cropped" : ""); }

class RasterAgrees : public testing::TestWithParam<Picture> {
 protected:
  void SetUp() override {
    if (!haveRsvgConvert()) GTEST_SKIP() << "rsvg-convert is not installed";
    const Picture &picture = GetParam();
    input_ = picture.example ? std::string(IMG_SOURCE_DIR) + "/examples/" + picture.name + ".gem"
                             : samplesDir() + "/" + picture.name + ".GEM";
    if (!fs::exists(input_)) GTEST_SKIP() << input_ << " is absent";
    pinFonts(dir_);
    svg_ = convert(".svg");
    reference_ = renderSvg(svg_, dir_.file("rsvg.png"));
    ASSERT_TRUE(reference_.rendered) << reference_.error;
  }

  std::string convert(const std::string &extension) {
    const std::string output = dir_.file("picture" + extension);
    std::vector<std::string> command = {GEMCONV_PATH, "-q", input_, "-o", output};
    if (GetParam().cropped) command.insert(command.end(), {"--crop", "--background", "none"});
    const ProcessResult converted = runProcess(command);
    EXPECT_EQ(converted.exitCode, 0) << converted.err;
    return output;
  }

  void expectAgreement(const RenderedSvg &image, const std::string &what) {
    ASSERT_TRUE(image.rendered) << image.error;
    ASSERT_EQ(image.width, reference_.width) << what;
    ASSERT_EQ(image.height, reference_.height) << what;
    const double pixels = differingFraction(reference_, image, 1, kPixelLevels);
    const double blocks = differingFraction(reference_, image, kBlock, kBlockLevels);
    std::printf("%s%s %s: %.3f%% of the pixels and %.3f%% of the blocks differ\n", GetParam().name.c_str(),
                GetParam().cropped ? " (cropped)" : "", what.c_str(), 100 * pixels, 100 * blocks);
    EXPECT_LE(pixels, kMaxDifferingPixels) << what << " against " << dir_.file("rsvg.png");
    EXPECT_LE(blocks, kMaxDifferingBlocks) << what << " against " << dir_.file("rsvg.png");
  }

  TempDir dir_;
  std::string input_, svg_;
  RenderedSvg reference_;
};

TEST_P(RasterAgrees, AsPng) {
  expectAgreement(readPng(convert(".png")), "png");
  if (HasFailure() && std::getenv("IMG_KEEP_RENDERINGS") != nullptr) {  // into the current folder
    fs::copy_file(dir_.file("rsvg.png"), GetParam().name + "-rsvg.png", fs::copy_options::overwrite_existing);
    fs::copy_file(dir_.file("picture.png"), GetParam().name + "-png.png", fs::copy_options::overwrite_existing);
  }
}

TEST_P(RasterAgrees, AsPdf) {
  const std::string pdfinfo = programPath("pdfinfo");
  if (pdfinfo.empty()) GTEST_SKIP() << "poppler-utils is not installed";
  const std::string pdf = convert(".pdf");
  // The page's size in points, as the SVG's in millimetres.
  const ProcessResult info = runProcess({pdfinfo, pdf});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  std::smatch points, millimetres;
  ASSERT_TRUE(std::regex_search(info.out, points, std::regex(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)"))) << info.out;
  const std::string document = readFile(svg_);
  ASSERT_TRUE(std::regex_search(document, millimetres, std::regex(R"re(width="([0-9.]+)mm" height="([0-9.]+)mm")re")));
  EXPECT_NEAR(std::stod(points[1]) / 72 * 25.4, std::stod(millimetres[1]), 0.005);
  EXPECT_NEAR(std::stod(points[2]) / 72 * 25.4, std::stod(millimetres[2]), 0.005);
  // Rendered by poppler's cairo renderer and by its own.
  for (const char *renderer : {"pdftocairo", "pdftoppm"}) {
    const ProcessResult rendered =
        runProcess({programPath(renderer), "-png", "-r", "96", "-singlefile", pdf, dir_.file(std::string("pdf-") + renderer)});
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
    const RenderedSvg image = readPng(dir_.file(std::string("pdf-") + renderer + ".png"));
    if (std::string(renderer) == "pdftocairo") {
      expectAgreement(image, "pdf in pdftocairo");
    } else {  // poppler's own anti-aliasing: blocks only
      ASSERT_TRUE(image.rendered) << image.error;
      ASSERT_EQ(image.width, reference_.width);
      ASSERT_EQ(image.height, reference_.height);
      const double blocks = differingFraction(reference_, image, kBlock, kBlockLevels);
      std::printf("%s%s pdf in pdftoppm: %.3f%% of the blocks differ\n", GetParam().name.c_str(),
                  GetParam().cropped ? " (cropped)" : "", 100 * blocks);
      EXPECT_LE(blocks, GetParam().patterned ? kMaxDifferingPatternBlocksInPdftoppm : kMaxDifferingBlocksInPdftoppm);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, RasterAgrees,
    testing::Values(Picture{"shapes", true}, Picture{"lines", true}, Picture{"fills", true, false, true},
                    Picture{"text", true}, Picture{"shapes", true, true}, Picture{"text", true, true},
                    Picture{"BULLETIN", false}, Picture{"DEMO", false, false, true}, Picture{"DOCTOR", false},
                    Picture{"ELECTRC4", false}, Picture{"EVENTS", false}, Picture{"FFT", false},
                    Picture{"FIRSTAID", false}, Picture{"FLUSSPL2", false}, Picture{"FLWCHRT2", false},
                    Picture{"FRUIT", false}, Picture{"PHONE", false}, Picture{"TRACTOR", false},
                    Picture{"TRACTOR", false, true}, Picture{"FLWCHRT2", false, true}),
    [](const auto &info) {
      return info.param.name + (info.param.example ? "_example" : "_sample") + (info.param.cropped ? "_cropped" : "");
    });

}  // namespace
