// Comparing renderings of one picture, and the fonts they are rendered with.
#pragma once

#include "support/svg_render.h"
#include "support/temp_dir.h"

namespace img::test {

// The fraction of the `side` x `side` blocks of two images of one size whose averages, each
// composited on white, differ by more than `levels` (of 255) in a colour channel. Blocks of 1
// compare pixels.
double differingFraction(const RenderedSvg &a, const RenderedSvg &b, int side, int levels);

// Pins the fonts of this process and the programs it starts to the Liberation and DejaVu
// faces, unhinted, with the CSS families the devices ask for mapped onto them: a font
// configuration in `dir`, named by FONTCONFIG_FILE.
void pinFonts(const TempDir &dir);

}  // namespace img::test
