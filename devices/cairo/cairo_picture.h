// The picture of the png and pdf devices: every element, drawn with cairo by the picture model
// as it arrives, on the page (a PNG image, a PDF document) or, when the page is cropped to what
// the picture draws, on a recording laid on the page at the end. The page, its size and its background are those of
// the svg device's document, so that the three formats show the same picture.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "devices/picture/drawn_extent.h"
#include "devices/picture/fonts.h"
#include "devices/picture/geometry.h"
#include "devices/picture/painting.h"
#include "devices/picture_state.h"

namespace img::cairo {

using picture::ConjugateEllipse;
using picture::Frame;
using picture::Vec;

enum class Format : unsigned char { Png, Pdf };

struct PageSettings {
  bool crop = false;        // the page fits what the picture draws
  bool background = true;   // painted in the background colour; else transparent
  double dotsPerInch = 96;  // of a PNG image
};

// Where the finished file goes: a function that takes its bytes and tells whether it could.
using WriteFn = cairo_status_t (*)(void *closure, const unsigned char *data, unsigned int length);

class Picture {
 public:
  // Larger images are drawn at a lower resolution, so that a picture fits in memory.
  static constexpr double kMaxPixels = 64.0 * 1024 * 1024;
  static constexpr int kMaxSide = 32767;
  static constexpr int kMaxTileSide = 4096;
  static constexpr double kPdfTileSide = 256;  // the least units across a PDF's tile

  // The page is written through `write` with `closure`: a PDF page as it is drawn, a PNG image
  // at the end.
  Picture(const devices::PictureState &state, Format format, PageSettings page, WriteFn write, void *closure);
  ~Picture();
  Picture(const Picture &) = delete;
  Picture &operator=(const Picture &) = delete;

  // The pattern table changed: tiles made from its old entries no longer fit their index.
  void patternsChanged();

  void polyline(std::span<const Vec> points);
  void polymarker(std::span<const Vec> points);
  void polygon(std::span<const Vec> points);
  void rectangle(Vec first, Vec second);
  void roundedRectangle(Vec first, Vec second, Vec radii);
  void circle(Vec centre, double radius);
  // From the start vector to the end vector, counter-clockwise in picture coordinates;
  // closeType picture::kOpenArc, DRV_CLOSE_PIE or DRV_CLOSE_CHORD.
  void circularArc(Vec centre, Vec start, Vec end, double radius, int closeType) {
    arc(picture::circleOf(centre, radius), start, end, closeType);
  }
  // By the centre and the endpoints of two conjugate diameters.
  void ellipse(Vec centre, Vec first, Vec second) { ellipse(picture::ellipseOf(centre, first, second)); }
  void ellipticalArc(Vec centre, Vec first, Vec second, Vec start, Vec end, int closeType) {
    arc(picture::ellipseOf(centre, first, second), start, end, closeType);
  }
  void text(Vec position, std::string_view codePage1004Chars) { text(position, codePage1004Chars, 0); }
  // Text fitted to the width of `extent` (its x; the sign is ignored).
  void restrictedText(Vec extent, Vec position, std::string_view codePage1004Chars) {
    text(position, codePage1004Chars, std::abs(extent.x));
  }

  // Finishes the page and writes what is left of it; false when cairo or the output failed.
  bool finish();

 private:
  void ellipse(const ConjugateEllipse &e);
  void arc(const ConjugateEllipse &e, Vec start, Vec end, int closeType);
  // Text, fitted to `fitWidth` when it is above 0.
  void text(Vec position, std::string_view codePage1004Chars, double fitWidth);

  Frame frame() const { return picture::frameOf(state_); }
  // Pixels (PNG) or points (PDF) per page unit: the physical size at the resolution, else a
  // unit a CSS pixel; lower when the image would be too large.
  void measurePage();
  // The page's side of `units` in pixels (whole ones) or points.
  double pageLength(double units) const;
  // Makes the surface the elements are drawn on, at the first element: the page when its size
  // is known, else a recording of the picture.
  void begin();
  void setColor(int32_t index);
  void stroke(int32_t colorIndex, int32_t width, int32_t type);
  // Fills the path with the area's paint and strokes its edge; `evenOdd` for polygons.
  void finishArea(bool evenOdd);
  cairo_pattern_t *tile(picture::AreaPaint paint);
  void strokeLine(std::span<const Vec> roundEnds);
  void arrowheads(const picture::ArrowedLine &line);
  void drawText(Vec origin, const std::string &utf8, double fitWidth, const picture::FontLook &font,
                int32_t colorIndex, bool outlined, bool underlined);
  cairo_font_face_t *fontFace(const picture::FontLook &font);

  const devices::PictureState &state_;
  Format format_;
  PageSettings page_;
  WriteFn write_;
  void *closure_;
  double lengthPerUnit_ = 1;  // millimetres, or 1 for pictures without a physical size
  double perLength_ = 1;      // pixels or points per millimetre (or unit)
  double perUnit_ = 1;
  cairo_surface_t *surface_ = nullptr;
  cairo_t *cr_ = nullptr;
  bool failed_ = false;
  picture::DrawnExtent drawn_;
  // Tiles already made: by kind, index, colour and the frame's span and directions.
  using TileKey = std::tuple<char, int32_t, uint32_t, double, int, int>;
  // Tiles and font faces made so far, each handed to cairo, which keeps its own reference, as
  // soon as it is made or found. Dropped whole when they reach kMaxRemembered, so that a
  // picture of ever new patterns, colours or font names holds a bounded number.
  static constexpr size_t kMaxRemembered = 256;
  std::map<TileKey, cairo_pattern_t *> tiles_;
  std::map<std::tuple<std::string, int, bool>, cairo_font_face_t *> fonts_;
  void forgetFonts();
};

}  // namespace img::cairo
