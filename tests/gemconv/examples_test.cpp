// The committed examples are current: each .gem is what the generator writes, each .svg is
// what gemconv makes of it, byte for byte, and each picture renders. A mismatch means the
// generator or the conversion changed: look at the difference, then run
// scripts/bless-examples.sh.
#include <gtest/gtest.h>

#include <string>

#include "gemconv_run.h"

namespace {

using namespace img::test;

const char *const kExamples[] = {"shapes", "lines", "fills", "text"};

std::string committed(const std::string &name) { return std::string(IMG_SOURCE_DIR) + "/examples/" + name; }

TEST(GemconvExamples, MetafilesAreWhatTheGeneratorWrites) {
  TempDir dir;
  const auto made = runProcess({MAKE_EXAMPLES_PATH, dir.path().string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  for (const std::string name : kExamples) {
    const std::string expected = readFile(committed(name + ".gem"));
    ASSERT_FALSE(expected.empty()) << name;
    EXPECT_TRUE(readFile(dir.file(name + ".gem")) == expected) << name << ".gem differs from the generator's";
  }
}

TEST(GemconvExamples, PicturesAreWhatGemconvMakesAndRender) {
  TempDir dir;
  for (const std::string name : kExamples) {
    SCOPED_TRACE(name);
    const std::string svg = dir.file(name + ".svg");
    const auto result = gemconv({"-q", committed(name + ".gem"), "-o", svg});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string expected = readFile(committed(name + ".svg"));
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(readFile(svg) == expected) << name << ".svg differs from gemconv's picture";
    expectRendersAtItsSize(svg);
  }
}

}  // namespace
