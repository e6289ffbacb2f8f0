// Renders an SVG file with librsvg's rsvg-convert and looks at the PNG it gives.
#pragma once

#include <string>
#include <vector>

namespace img::test {

struct RenderedSvg {
  bool rendered = false;  // rsvg-convert parsed the file and wrote a PNG that decodes
  std::string error;      // why not, in words
  int width = 0, height = 0;
  bool blank = true;      // every pixel has the same colour
  std::vector<unsigned char> rgba;  // the pixels, 4 bytes each, top row first
};

// Decodes a PNG file into RGBA pixels.
RenderedSvg readPng(const std::string &pngPath);

// Renders `svgPath` to `pngPath` at 96 dots per inch (rsvg-convert's default), or scaled to
// `width` pixels when it is given.
RenderedSvg renderSvg(const std::string &svgPath, const std::string &pngPath, int width = 0);
// Renders it to exactly `width` x `height` pixels, the picture fitted inside as a browser fits
// an image of that size.
RenderedSvg renderSvg(const std::string &svgPath, const std::string &pngPath, int width, int height);

// The pixel size an SVG document's root width and height ask for at 96 dots per inch (units
// px, mm or none); -1 when an attribute is missing or not understood.
struct PixelSize {
  double width = -1, height = -1;
};
PixelSize svgPixelSize(const std::string &document);

// True when rsvg-convert can be run.
bool haveRsvgConvert();

}  // namespace img::test
