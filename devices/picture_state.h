// The picture state every device needs: what the operations received so far put in force,
// and the rules by which they do. The operation table applies the rule of each operation
// before a device sees it, so a device reads attributes, colours, fonts and the coordinate
// space from here.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "devices/operation_members.h"
#include "im_gem2/driver_abi.h"

namespace img::devices {

struct Point {
  int16_t x = 0;
  int16_t y = 0;
};

inline Point pointOf(const DrvPoint &p) { return Point{p.x, p.y}; }

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Rgb &, const Rgb &) = default;
};

// The low byte of each cell carries the intensity.
inline Rgb rgbOf(const drvrgb &c) {
  return Rgb{static_cast<uint8_t>(c.red), static_cast<uint8_t>(c.green),
             static_cast<uint8_t>(c.blue)};
}

struct LineAttributes {
  int16_t type = DRV_LINE_SOLID;
  int16_t width = 1;
  int16_t color = 1;
};

struct MarkerAttributes {
  int16_t type = DRV_MARKER_ASTERISK;
  int16_t size = 1;
  int16_t color = 1;
};

struct FillAttributes {
  int32_t interiorStyle = DRV_INTERIOR_HOLLOW;
  int16_t color = 1;
  int16_t hatch = 1;
  int32_t pattern = 1;
  int16_t auxiliaryColor = 0;
  int32_t transparent = 1;
};

struct EdgeAttributes : LineAttributes {
  int32_t visible = 0;
};

struct TextEffect {
  int32_t on = 0;
  int16_t color = 1;
};

struct TextAttributes {
  int32_t font = 1;  // 1-based index into the font list
  int16_t height = 0;
  int16_t color = 1;
  Point up{0, 1};
  Point base{1, 0};
  int16_t horizontalAlignment = DRV_HALIGN_LEFT;
  int16_t verticalAlignment = DRV_VALIGN_BASE;
  int32_t precision = 0;
  TextEffect underline, outline, shadow;
  Point shadowOffset{0, 0};
};

// A fill pattern of `columns` x `rows` pixels, (columns + 7) / 8 bytes a row, top row first.
struct Pattern {
  // Larger sides are no fill pattern: such a table entry is neither kept nor written.
  static constexpr int32_t kMaxSide = 256;
  // The bytes of a pattern of that size, 0 when a side is out of range.
  static constexpr int32_t byteCount(int32_t columns, int32_t rows) {
    if (columns < 1 || rows < 1 || columns > kMaxSide || rows > kMaxSide) return 0;
    return rows * ((columns + 7) / 8);
  }

  int32_t columns = 0;
  int32_t rows = 0;
  std::vector<uint8_t> bits;
};

// A line end: the kind and its two real parameters.
struct LineEnd {
  int32_t kind = 0;
  double first = 0.0;
  double second = 0.0;
};

struct PictureState {
  static constexpr int kColorCount = 256;
  static constexpr int kDefaultColors = 16;

  PictureState();

  // The colour of an index of the colour table (0 to 255; others wrap to it).
  Rgb color(int32_t index) const { return colors[static_cast<uint32_t>(index) % kColorCount]; }
  // The font list's name for a 1-based font index, or "" when there is none.
  const std::string &fontName(int32_t index) const;

  std::string pictureName;
  Rgb background{255, 255, 255};
  std::array<Rgb, kColorCount> colors{};
  std::vector<std::string> fonts;
  Point extent[2]{};            // the first corner is the lower-left one
  Point viewport[2]{};
  int32_t scalingMode = 2;      // 1: `scalingFactor` millimetres per unit
  double scalingFactor = 1.0;
  LineAttributes line;
  MarkerAttributes marker;
  FillAttributes fill;
  EdgeAttributes edge;
  TextAttributes text;
  std::map<int32_t, Pattern> patterns;
  LineEnd startEnd, finishEnd;  // lineEndStyle's `which`: DRV_ENDS_START, _FINISH or both
  std::string hostTexts[3];
};

// Every picture operation, changing nothing: the rule of an operation that sets nothing.
struct NoPictureRules {
  IMG_BEGIN_MEMBERS_THAT_DO_NOTHING
  DRV_PICTURE_OPERATIONS(IMG_NOTHING)
  IMG_END_MEMBERS_THAT_DO_NOTHING
};

// What the picture operations put in force: one rule per operation that sets something,
// named after it and taking its arguments after the context (it hides the rule that changes
// nothing). The operation table applies a rule only to a complete call: no pointer the rule
// reads is null.
class PictureRules : public NoPictureRules {
 public:
  // Pattern indices from 0 up to this bound are kept: it bounds what a context holds.
  static constexpr int32_t kMaxPatternIndex = 4096;

  explicit PictureRules(PictureState &state) : s_(state) {}

  void beginPicture(const char *name);
  void hostTexts(const char *text1, const char *text2, const char *text3);

  void textPrecision(int32_t value);
  void fontList(int32_t count, const char *const *names);
  void scalingMode(int32_t mode, double factor);
  void vdcExtent(const DrvPoint rect[2]);
  void deviceViewport(const DrvPoint rect[2]);
  void backgroundColor(const drvrgb *color);
  void colorTable(int32_t first, int32_t count, const drvrgb *colors);

  void auxiliaryColor(const DrvColorRecord *color);
  void transparency(int32_t flag);
  void lineType(int32_t type);
  void lineWidth(const DrvWidthRecord *width);
  void lineColor(const DrvColorRecord *color);
  void markerType(int32_t type);
  void markerSize(const DrvSizeRecord *size);
  void markerColor(const DrvColorRecord *color);
  void interiorStyle(int32_t style);
  void fillColor(const DrvColorRecord *color);
  void hatchIndex(int32_t hatch);
  void patternIndex(int32_t pattern);
  void edgeType(int32_t type);
  void edgeWidth(const DrvWidthRecord *width);
  void edgeColor(const DrvColorRecord *color);
  void edgeVisibility(int32_t flag);
  void patternTable(int32_t index, int32_t columns, int32_t rows, int32_t zero,
                    const uint8_t *rowBytes);
  void lineEndStyle(int32_t which, int32_t kind, uint64_t first, uint64_t second);

  void textFontIndex(int32_t font);
  void textColor(const DrvColorRecord *color);
  void characterHeight(int32_t height);
  void characterOrientation(const DrvPoint vectors[2]);
  void textAlignment(const DrvAlignment *alignment, const uint64_t zeros[2]);
  void underline(int32_t on, const DrvColorRecord *color);
  void shadow(int32_t on, const DrvColorRecord *color, const DrvPoint *offset);
  void outline(int32_t on, int32_t zero, const DrvColorRecord *color);

 private:
  PictureState &s_;
};

}  // namespace img::devices
