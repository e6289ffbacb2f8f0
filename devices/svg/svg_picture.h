// The picture of the svg device: every drawing element as it arrives, drawn with the
// attributes in force in the picture state, and the document that holds them: one standalone
// SVG 1.1 document in UTF-8, its page, title and colours read from the state when it is
// written. Coordinates are the picture's own (16-bit values); one group transform
// places them on the page, so the document keeps them exact. The same calls always give the
// same bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "devices/picture/arrowheads.h"
#include "devices/picture/drawn_extent.h"
#include "devices/picture/fonts.h"
#include "devices/picture/painting.h"
#include "devices/picture_state.h"
#include "devices/svg/svg_geometry.h"
#include "devices/svg/svg_markup.h"

namespace img::svg {

struct Point {
  int32_t x = 0, y = 0;
};

// How the document lays out its page.
struct PageSettings {
  // The page fits what the picture draws, strokes, markers and an estimate of the text's
  // extent included, instead of the picture's extent; a picture that draws nothing keeps its
  // extent.
  bool crop = false;
  // The page is painted in the background colour; else it stays transparent.
  bool background = true;
};

using picture::kOpenArc;

class Picture {
 public:
  // The document goes to `output` as it is written, through a buffer of kBufferSize;
  // without one, the picture keeps it (document()).
  using Output = std::function<void(std::string_view bytes)>;
  static constexpr size_t kBufferSize = 64 * 1024;

  explicit Picture(const devices::PictureState &state, Output output = {})
      : state_(state), output_(std::move(output)) {}

  void setPage(PageSettings page) { page_ = page; }
  // The pattern table changed: paints made from its old entries no longer fit their index.
  void patternsChanged() { paintUrls_.clear(); }

  // Elements, drawn with the attributes in force.
  void polyline(std::span<const Point> points);
  void polymarker(std::span<const Point> points);
  void polygon(std::span<const Point> points);
  void rectangle(Point first, Point second);
  void circle(Point centre, uint32_t radius);
  // From the start vector to the end vector, counter-clockwise in picture coordinates;
  // closeType kOpenArc, DRV_CLOSE_PIE or DRV_CLOSE_CHORD.
  void circularArc(Point centre, Point start, Point end, uint32_t radius, int closeType);
  void ellipse(Point centre, Point first, Point second);
  void ellipticalArc(Point centre, Point first, Point second, Point start, Point end, int closeType);
  void roundedRectangle(Point first, Point second, Point radii);
  void text(Point position, std::string_view codePage1004Chars);
  // Text fitted to the width of `extent` (its x; the sign is ignored).
  void restrictedText(Point extent, Point position, std::string_view codePage1004Chars);

  // The whole document so far, closed, when the picture keeps it.
  std::string document() const;
  // Writes the rest of the document to the output; false when a cropped page's elements could
  // not be kept for it.
  bool finish();

  // Sizes of the device's own (picture units), derived from the extent.
  double hairline() const { return picture::hairline(frame()); }

 private:
  using Vec = picture::Vec;
  using ArrowedLine = picture::ArrowedLine;

  Frame frame() const { return picture::frameOf(state_); }
  Rgb color(int32_t index) const { return state_.color(index); }
  double lineWidthOf(int32_t width) const { return picture::lineWidthOf(width, frame()); }
  // Names a definition, adding it on first use: one id per distinct content (of the last
  // kMaxRememberedDefinitions). It is written just before the element that uses it. The id
  // stays valid until the next definition.
  const std::string &define(std::string_view prefix, std::string content);
  // The document's start: the page, the title and the background.
  std::string prologue(bool cropped) const;
  // The group that places picture coordinates on the page by `frame`, closing one by another.
  void openGroup(std::string &out, const Frame &frame);
  static bool sameFrame(const Frame &a, const Frame &b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
  }
  // What precedes the next element: the prologue at the first, the group, the definitions.
  void beginElement();
  // Appends an element (its markup ends with a new line) to the document.
  void emit(std::string_view element);
  void drain();
  std::string closing() const;
  void appendStroke(std::string &out, int32_t colorIndex, int32_t width, int32_t type) const;
  // Appends the fill attribute of an area: "none", a colour, or a url().
  void appendFillPaint(std::string &out);
  // What a pattern or hatch paint's definition depends on: its kind ('p' or 'h'), index
  // and colours, and the extent's span and directions.
  using PaintKey = std::tuple<char, int, uint32_t, int64_t, double, int, int>;
  PaintKey paintKey(char kind, int index, Rgb foreground) const;
  // The url() of the paint's definition, defined at first use.
  const std::string &patternFill(int index, Rgb foreground);
  const std::string &hatchFill(int index, Rgb foreground);
  // Remembers the url() of definition `id` as the paint of `key`.
  const std::string &rememberPaint(const PaintKey &key, const std::string &id);
  // The tile's background in the auxiliary colour, unless the fill is transparent.
  void appendPatternBackground(std::string &content, double width, double height) const;
  std::string patternTransform() const;
  // Appends an area's paint and its edge, then closes the element.
  void finishArea(std::string &element);
  // Appends the caps and the round end markers of the line ends in force.
  void appendLineEnds(std::string &element);
  void appendArrowheads(const ArrowedLine &line);
  // Draws the path data `d` as a line with the line attributes in force.
  void strokeLine(std::string_view d);
  // Widen the drawn extent, when the page is cropped, by a line through `points` drawn with
  // the line attributes in force and its heads; by the edge an area gets.
  void extendByLine(std::span<const Vec> points, const std::optional<ArrowedLine> &arrowed);
  void extendByArea(std::span<const Vec> outline, bool closed);
  void extendByBox(Vec min, Vec max);
  void drawArc(const ConjugateEllipse &e, Vec start, Vec end, int closeType);
  void drawOpenArc(const ConjugateEllipse &e, ArcSpan span);
  void drawText(Point position, std::string_view chars, double fitWidth);
  // The markup of a font list name: its look and its attributes, kept while the name stays.
  struct FontMarkup {
    picture::FontLook look;
    std::string family;  // ` font-family="..."`
    std::string style;   // its weight and slant, when not regular
  };
  const FontMarkup &fontMarkupOf(std::string_view fontName);
  const FontMarkup &findFontMarkup(std::string_view fontName);
  static FontMarkup makeFontMarkup(std::string_view fontName);
  // The element being written and its path data: buffers reused from element to element, so
  // that writing one allocates nothing once they have grown.
  std::string &startElement(std::string_view head) {
    element_.assign(head);
    return element_;
  }
  std::string &startPath() {
    path_.clear();
    return path_;
  }

  const devices::PictureState &state_;
  PageSettings page_;
  picture::DrawnExtent drawn_;  // kept only when the page is cropped

  static constexpr size_t kMaxRememberedDefinitions = 4096;
  Output output_;
  bool begun_ = false, groupOpen_ = false;
  Frame groupFrame_;
  struct CloseFile {
    void operator()(std::FILE *file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, CloseFile> spill_;  // a cropped page's elements, before its prologue
  bool spillUnavailable_ = false, spillFailed_ = false;
  std::map<std::string, std::string, std::less<>> definitionIds_;
  // Pattern and hatch paints already defined: a fill repeats the reference, not the markup.
  std::map<PaintKey, std::string> paintUrls_;
  std::string pendingDefinitions_;
  size_t definitionCount_ = 0;
  std::string body_;
  std::string element_, path_, textShared_, textContent_;
  static constexpr size_t kMaxRememberedFonts = 64;
  std::map<std::string, FontMarkup, std::less<>> fontMarkups_;
  // The font last asked for and its markup, which stays where it is until fontMarkups_ is
  // cleared, in a search that sets these again.
  std::string lastFontName_;
  const FontMarkup *lastFontMarkup_ = nullptr;
  // The start of a text's transform for the text directions last used.
  bool matrixKnown_ = false;
  Vec matrixBase_, matrixUp_;
  std::string matrixHead_;
};

}  // namespace img::svg
