/*
 * Measures how far two decoded renderings differ, block by block, and writes the font
 * configuration that makes separate renderers draw text with the same faces. The comparison works
 * on the RGBA pixels of two RenderedSvg values; the font setup acts through the environment, so it
 * reaches programs started afterwards.
 */
#include "support/image_compare.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace img::test {

// Both images must have the same size, since the loops take their bounds from `a` and read `b` at
// the same coordinates. `side` must be at least 1, or the loops would not advance.
double differingFraction(const RenderedSvg &a, const RenderedSvg &b, int side, int levels) {
  auto channel = [](const RenderedSvg &png, int x, int y, int c) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(png.width) + static_cast<size_t>(x)) * 4;
    const int alpha = png.rgba[at + 3];
    // Black at alpha 51 gives (0 * 51 + 255 * 204) / 255 = 204, a light grey.
    return (png.rgba[at + static_cast<size_t>(c)] * alpha + 255 * (255 - alpha)) / 255.0;  // on white
  };
  int blocks = 0, differ = 0;
  // Only whole blocks count: with `side` 8 and a width of 20, blocks start at 0 and 8 and the last
  // four columns are left out.
  for (int by = 0; by + side <= a.height; by += side)
    for (int bx = 0; bx + side <= a.width; bx += side, ++blocks)
      for (int c = 0; c < 3; ++c) {
        // The differences keep their sign, so an edge that moves within a block cancels out. With
        // `side` 2 and `levels` 10, a sum of 40 still passes and 41 counts.
        double sum = 0;
        for (int y = by; y < by + side; ++y)
          for (int x = bx; x < bx + side; ++x) sum += channel(a, x, y, c) - channel(b, x, y, c);
        if (std::abs(sum) / (side * side) > levels) {
          ++differ;
          // Leaves the channel loop, so a block counts once however many channels differ.
          break;
        }
      }
  return blocks == 0 ? 0 : static_cast<double>(differ) / blocks;
}

void pinFonts(const TempDir &dir) {
  std::string aliases;
  const std::pair<const char *, const char *> families[] = {
      {"Helvetica", "Liberation Sans"}, {"Arial", "Liberation Sans"},        {"sans-serif", "Liberation Sans"},
      {"Times", "Liberation Serif"},    {"Times New Roman", "Liberation Serif"}, {"serif", "Liberation Serif"},
      {"Courier", "Liberation Mono"},   {"Courier New", "Liberation Mono"},  {"monospace", "Liberation Mono"},
      {"cursive", "DejaVu Sans"},       {"fantasy", "DejaVu Sans"},
  };
  for (const auto &[family, face] : families)
    aliases += std::string("<alias binding=\"same\"><family>") + family + "</family><prefer><family>" + face +
               "</family></prefer></alias>\n";
  writeFile(dir.file("fonts.conf"), "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                                    "<dir>/usr/share/fonts/truetype/liberation</dir>\n"
                                    "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                                    "<cachedir>" + dir.file("font-cache") + "</cachedir>\n" + aliases +
                                    // Unhinted, grey anti-aliased glyphs: the same outlines in both.
                                    "<match target=\"font\"><edit name=\"hinting\"><bool>false</bool></edit>"
                                    "<edit name=\"antialias\"><bool>true</bool></edit>"
                                    "<edit name=\"rgba\"><const>none</const></edit></match>\n" +
                                    "</fontconfig>\n");
  // Fontconfig reads this when it loads its configuration, so call this before the process first
  // uses fonts, and keep `dir` alive while they are used.
  setenv("FONTCONFIG_FILE", dir.file("fonts.conf").c_str(), 1);
}

}  // namespace img::test
