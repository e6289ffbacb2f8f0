// Running the gemconv program and checking the pictures it writes, for the gemconv suites.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"
#include "support/svg_render.h"
#include "support/temp_dir.h"

namespace img::test {

inline ProcessResult gemconv(std::vector<std::string> args, const ProcessOptions &options = {}) {
  args.insert(args.begin(), GEMCONV_PATH);
  return runProcess(args, options);
}

// `text` with the folder's path in place of each "@" ("@/in.gem"); each of `args` so.
inline std::string inFolder(std::string text, const TempDir &dir) {
  for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir.path().string());
  return text;
}
inline std::vector<std::string> inFolder(std::vector<std::string> args, const TempDir &dir) {
  for (std::string &arg : args) arg = inFolder(std::move(arg), dir);
  return args;
}

// The SVG at `svgPath` renders with rsvg-convert to a PNG that is not one flat colour and
// whose pixel size is the document's width and height at 96 dots per inch.
inline void expectRendersAtItsSize(const std::string &svgPath) {
  if (!haveRsvgConvert()) GTEST_SKIP() << "rsvg-convert is not installed";
  const std::string document = readFile(svgPath);
  const PixelSize size = svgPixelSize(document);
  ASSERT_GT(size.width, 0) << svgPath;
  ASSERT_GT(size.height, 0) << svgPath;
  const RenderedSvg png = renderSvg(svgPath, svgPath + ".png");
  ASSERT_TRUE(png.rendered) << svgPath << ": " << png.error;
  EXPECT_FALSE(png.blank) << svgPath;
  EXPECT_LE(std::abs(png.width - size.width), 1.0) << svgPath;
  EXPECT_LE(std::abs(png.height - size.height), 1.0) << svgPath;
}

}  // namespace img::test
