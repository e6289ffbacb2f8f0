// The real metafiles of the sample collection convert and render (the test skips when the
// collection is absent; IMG_SAMPLES_DIR in the environment points elsewhere).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gemconv_run.h"
#include "support/environment.h"

namespace {

using namespace img::test;

// Converts metafiles from a collection kept outside the source tree and checks that each renders,
// or, for the one marked as drawing nothing, that its picture holds no paths or text. A test whose
// file is not there skips with a reason saying where the collection is looked for. A text file
// carrying the metafile extension is the counterexample, which gemconv must refuse.
std::string absent(const std::string &input) {
  return input + " is absent: the sample collection lives in ../shared/gem-samples beside the source tree "
                 "(IMG_SAMPLES_DIR names another folder)";
}

struct Sample {
  const char *file;
  bool drawsSomething;  // DANCER.GEM only names a bit image, which the filter does not draw
};

class GemconvSamples : public testing::TestWithParam<Sample> {};

TEST_P(GemconvSamples, ConvertAndRender) {
  const std::string input = samplesDir() + "/" + GetParam().file;
  // Tested for each file by itself, so an incomplete collection still runs the samples it has.
  if (!std::filesystem::exists(input))
    GTEST_SKIP() << absent(input);
  TempDir dir;
  const std::string svg = dir.file("sample.svg");
  const auto result = gemconv({input, "-o", svg});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  if (GetParam().drawsSomething) {
    // Without rsvg-convert the helper marks the test as skipped, but the conversion's exit code
    // has been checked by then.
    expectRendersAtItsSize(svg);
  } else {
    const std::string document = readFile(svg);
    // The conversion must still succeed and write a document; it only has no path or text elements
    // in it.
    EXPECT_EQ(document.find("<path"), std::string::npos);
    EXPECT_EQ(document.find("<text"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Collection, GemconvSamples,
                         testing::Values(Sample{"PHONE.GEM", true}, Sample{"DOCTOR.GEM", true},
                                         Sample{"TRACTOR.GEM", true}, Sample{"EVENTS.GEM", true},
                                         Sample{"DEMO.GEM", true}, Sample{"FFT.GEM", true},
                                         Sample{"FRUIT.GEM", true}, Sample{"DANCER.GEM", false}),
                         [](const auto &info) {
                           std::string name = info.param.file;
                           // The name is cut at its dot, which googletest does not allow in test
                           // names: "PHONE.GEM" runs as "PHONE".
                           return name.substr(0, name.find('.'));
                         });

// A plain test can share the fixture's name, since the parameterised ones are registered under
// "Collection/GemconvSamples".
TEST(GemconvSamples, TextFileNamedGemIsRefused) {
  const std::string input = samplesDir() + "/SIZES.GEM";
  if (!std::filesystem::exists(input))
    GTEST_SKIP() << absent(input);
  TempDir dir;
  const auto result = gemconv({input, "-o", dir.file("sizes.svg")});
  // An unreadable format has its own exit code, 3, apart from the 1 for wrong options and the 7
  // for outputs that cannot be written.
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_NE(result.err.find("is not a GEM metafile"), std::string::npos) << result.err;
  // The refusal leaves no empty or partial picture behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("sizes.svg")));
}

}  // namespace
