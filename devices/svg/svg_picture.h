// The picture of the svg device: collects the picture-wide settings, the attributes in force
// and every drawing element as it arrives, and writes them as one standalone SVG 1.1
// document in UTF-8. Coordinates are the picture's own (16-bit values); one group transform
// places them on the page, so the document keeps them exact. The same calls always give the
// same bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "devices/svg/arrowheads.h"
#include "devices/svg/drawn_extent.h"
#include "devices/svg/svg_geometry.h"
#include "devices/svg/svg_markup.h"

namespace img::svg {

struct Point {
  int32_t x = 0, y = 0;
};

// Interior styles.
enum : int { kHollow = 0, kSolid = 1, kPattern = 2, kHatch = 3, kEmpty = 4 };
// Line end kinds of lineEndStyle.
enum : int { kEndRound = 1, kEndSquare = 2, kEndProjecting = 3, kEndArrow = 4 };

struct LineEnd {
  int kind = kEndSquare;
  double first = 1, second = 1;  // an arrow's length and width, in its own measure
};

struct TextEffect {
  bool on = false;
  int color = 1;
};

// The attributes in force. Sizes are in picture units; 0 or less asks for the device's
// default size.
struct Attributes {
  int lineType = 1, lineWidth = 1, lineColor = 1;
  LineEnd lineStart, lineEnd;
  int markerType = 3, markerSize = 0, markerColor = 1;
  int interiorStyle = kHollow, fillColor = 1, hatchIndex = 1, patternIndex = 1;
  bool edgeVisible = false;
  int edgeType = 1, edgeWidth = 1, edgeColor = 1;
  int auxiliaryColor = 0;
  bool transparent = false;  // false: pattern and hatch backgrounds in the auxiliary colour
  int textFont = 1, textColor = 1, characterHeight = 0;
  Point up{0, 1}, base{1, 0};
  int horizontalAlignment = 0, verticalAlignment = 0;  // 0 normal: left, base
  TextEffect underline, outline, shadow;
  Point shadowOffset{0, 50};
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

class Picture {
 public:
  Picture();

  // Picture-wide settings.
  void setName(std::string_view codePage1004Name) { name_ = codePage1004Name; }
  void setExtent(Point first, Point second);
  // Mode 1: `millimetresPerUnit` gives the page its physical size; other modes: none.
  void setScaling(int mode, double millimetresPerUnit);
  void setBackground(Rgb color) { background_ = color; }
  // Sets the colours from `first` on; indices beyond the table's room are dropped.
  void setColors(int first, std::span<const Rgb> colors);
  void setFontList(std::vector<std::string> names) { fonts_ = std::move(names); }
  // A pattern of columns x rows cells, (columns + 7) / 8 bytes a row, top row first.
  void setPattern(int index, int columns, int rows, std::span<const uint8_t> rowBytes);
  void setPage(PageSettings page) { page_ = page; }
  Attributes &attributes() { return attributes_; }

  // Elements, drawn with the attributes in force.
  void polyline(std::span<const Point> points);
  void polymarker(std::span<const Point> points);
  void polygon(std::span<const Point> points);
  void rectangle(Point first, Point second);
  void circle(Point centre, uint32_t radius);
  // From the start vector to the end vector, counter-clockwise in picture coordinates;
  // closeType -1 an open arc, 0 a pie, 1 a chord.
  void circularArc(Point centre, Point start, Point end, uint32_t radius, int closeType);
  void ellipse(Point centre, Point first, Point second);
  void ellipticalArc(Point centre, Point first, Point second, Point start, Point end, int closeType);
  void roundedRectangle(Point first, Point second, Point radii);
  void text(Point position, std::string_view codePage1004Chars);
  // Text fitted to the width of `extent` (its x; the sign is ignored).
  void restrictedText(Point extent, Point position, std::string_view codePage1004Chars);

  // The whole document.
  std::string document() const;

  // Sizes of the device's own (picture units), derived from the extent.
  double hairline() const { return frame_.span() / 800; }
  double patternCell() const { return frame_.span() / 512; }

 private:
  static constexpr size_t kMaxColors = 65536;  // a 16-bit colour index addresses no more
  static constexpr int kMaxPatternSide = 256;  // bounds a pattern-table entry's cells

  struct Bitmap {
    int columns = 0, rows = 0;
    std::vector<uint8_t> bytes;  // rows x ((columns + 7) / 8)
    bool cell(int x, int y) const;
  };
  struct Fill {
    std::string paint;   // "none", a colour, or a url()
    bool outlineInFillColor = false;  // hollow: the boundary in the fill colour
  };

  Rgb color(int index) const;
  double lineWidthOf(int width) const;
  // Names a definition, adding it on first use: one id per distinct content.
  std::string define(std::string_view prefix, std::string content);
  void appendStroke(std::string &out, int colorIndex, int width, int type) const;
  Fill fill();
  // What a pattern or hatch paint's definition depends on: its kind ('p' or 'h'), index
  // and colours, and the extent's span and directions.
  using PaintKey = std::tuple<char, int, uint32_t, int64_t, double, int, int>;
  PaintKey paintKey(char kind, int index, Rgb foreground) const;
  std::string patternFill(int index, Rgb foreground);
  std::string hatchFill(int index, Rgb foreground);
  // The tile's background in the auxiliary colour, unless the fill is transparent.
  void appendPatternBackground(std::string &content, double width, double height) const;
  std::string patternTransform() const;
  // Appends an area's paint and its edge, then closes the element.
  void finishArea(std::string &element);
  // The line with its arrowheads when an end in force is an arrow.
  std::optional<ArrowedLine> arrowLineOf(std::span<const Vec> points) const;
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
  double areaStrokeWidth() const;
  // The page's rectangle on the page's own axes: x, y, width, height.
  struct PageBox {
    double x, y, width, height;
  };
  PageBox pageBox() const;
  void drawArc(const ConjugateEllipse &e, Vec start, Vec end, int closeType);
  void drawOpenArc(const ConjugateEllipse &e, ArcSpan span);
  void drawText(Point position, std::string_view chars, double fitWidth);

  std::string name_;
  Frame frame_;
  bool physical_ = false;
  double millimetresPerUnit_ = 1;
  Rgb background_{255, 255, 255};
  std::vector<Rgb> colors_;
  std::vector<std::string> fonts_;
  std::map<int, Bitmap> patterns_;
  Attributes attributes_;
  PageSettings page_;
  DrawnExtent drawn_;  // kept only when the page is cropped

  std::map<std::string, std::string, std::less<>> definitionIds_;
  // Pattern and hatch paints already defined: a fill repeats the reference, not the markup.
  std::map<PaintKey, std::string> paintUrls_;
  std::string definitions_;
  size_t definitionCount_ = 0;
  std::string body_;
};

}  // namespace img::svg
