// Renders an SVG file in headless Chromium: the browser that checks that the documents read
// the same in a real web page as in librsvg.
#pragma once

#include <string>

#include "support/svg_render.h"

namespace img::test {

// The Chromium program: IMG_CHROMIUM in the environment when it is set, else `chromium` or
// `chromium-browser` on the PATH; empty when there is none.
std::string chromiumPath();

// Renders `svgPath` as an image of exactly `width` x `height` pixels on a white page (the
// picture fitted inside as an <img> of that size shows it) into `pngPath`, with a fresh
// profile folder and nothing fetched from the network.
RenderedSvg renderInChromium(const std::string &chromium, const std::string &svgPath, const std::string &pngPath,
                             int width, int height);

}  // namespace img::test
