/*
 * Sets the picture state's starting values and writes the operations' arguments into it.
 * PictureRules works through `s_` on a state owned elsewhere, which must outlive it. Many values
 * are stored unchecked and judged by their readers, as textLayout does with a zero height; the
 * colour and pattern tables check indices here because these choose where to write. Strings and
 * pattern bytes are copied, so the caller's buffers are not needed afterwards.
 */
#include "devices/picture_state.h"

#include <algorithm>
#include <bit>

namespace img::devices {

namespace {

// Entries 0 to 15 before a colour table arrives.
constexpr Rgb kDefaultPalette[DRV_DEFAULT_COLOR_COUNT] = DRV_DEFAULT_COLORS;
// The constructor reads the palette up to kDefaultColors, so the two counts must agree.
static_assert(PictureState::kDefaultColors == DRV_DEFAULT_COLOR_COUNT);

// A value the driver reads as 16-bit: the low 16 bits of its argument, signed.
int16_t low16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// A text the driver received, null read as empty.
const char *textOrEmpty(const char *text) { return text == nullptr ? "" : text; }

void setPair(Point (&target)[2], const DrvPoint *points) {
  target[0] = pointOf(points[0]);
  target[1] = pointOf(points[1]);
}

}  // namespace

PictureState::PictureState() {
  // Entries 16 to 255 stay at the zeros of `colors{}`, which is black.
  for (int i = 0; i < kDefaultColors; ++i) colors[i] = kDefaultPalette[i];
}

// The result is a reference, so an index without a font needs a static empty string to refer to.
const std::string &PictureState::fontName(int32_t index) const {
  static const std::string kNone;
  if (index < 1 || static_cast<size_t>(index) > fonts.size()) return kNone;
  return fonts[static_cast<size_t>(index) - 1];
}

// ---- Picture and picture-wide settings ----------------------------------------------------

void PictureRules::beginPicture(const char *name) { s_.pictureName = textOrEmpty(name); }

void PictureRules::hostTexts(const char *text1, const char *text2, const char *text3) {
  s_.hostTexts[0] = textOrEmpty(text1);
  s_.hostTexts[1] = textOrEmpty(text2);
  s_.hostTexts[2] = textOrEmpty(text3);
}

void PictureRules::textPrecision(int32_t value) { s_.text.precision = value; }

void PictureRules::fontList(int32_t count, const char *const *names) {
  s_.fonts.clear();
  // A null name is kept as an empty entry, so the 1-based indices of later names do not shift.
  for (int32_t i = 0; i < count; ++i) s_.fonts.emplace_back(textOrEmpty(names[i]));
}

void PictureRules::scalingMode(int32_t mode, double factor) {
  s_.scalingMode = mode;
  s_.scalingFactor = factor;
}

void PictureRules::vdcExtent(const DrvPoint rect[2]) { setPair(s_.extent, rect); }
void PictureRules::deviceViewport(const DrvPoint rect[2]) { setPair(s_.viewport, rect); }
void PictureRules::backgroundColor(const drvrgb *color) { s_.background = rgbOf(*color); }

// Only the entries that land inside the table are kept: the loop runs over those alone.
void PictureRules::colorTable(int32_t first, int32_t count, const drvrgb *colors) {
  // The 64-bit arithmetic keeps `-first` and `first + i` from overflowing. With `first` -2 and 5
  // colours, source entries 2 to 4 land on indices 0 to 2; with `first` 254 only the first two are
  // kept.
  const int64_t begin = std::max<int64_t>(0, -int64_t{first});
  const int64_t end = std::min<int64_t>(count, PictureState::kColorCount - int64_t{first});
  for (int64_t i = begin; i < end; ++i) s_.colors[static_cast<size_t>(int64_t{first} + i)] = rgbOf(colors[i]);
}

// ---- Attributes ---------------------------------------------------------------------------

void PictureRules::auxiliaryColor(const DrvColorRecord *color) { s_.fill.auxiliaryColor = color->value; }
void PictureRules::transparency(int32_t flag) { s_.fill.transparent = flag; }
// Only the low 16 bits count: 65537 is stored as 1 and 65535 as -1.
void PictureRules::lineType(int32_t type) { s_.line.type = low16(type); }
void PictureRules::lineWidth(const DrvWidthRecord *width) { s_.line.width = width->value; }
void PictureRules::lineColor(const DrvColorRecord *color) { s_.line.color = color->value; }
void PictureRules::markerType(int32_t type) { s_.marker.type = low16(type); }
void PictureRules::markerSize(const DrvSizeRecord *size) { s_.marker.size = size->value; }
void PictureRules::markerColor(const DrvColorRecord *color) { s_.marker.color = color->value; }
// Stored whole and unchecked: areaLook treats an unknown style as hollow.
void PictureRules::interiorStyle(int32_t style) { s_.fill.interiorStyle = style; }
void PictureRules::fillColor(const DrvColorRecord *color) { s_.fill.color = color->value; }
void PictureRules::hatchIndex(int32_t hatch) { s_.fill.hatch = low16(hatch); }
void PictureRules::patternIndex(int32_t pattern) { s_.fill.pattern = pattern; }
void PictureRules::edgeType(int32_t type) { s_.edge.type = low16(type); }
void PictureRules::edgeWidth(const DrvWidthRecord *width) { s_.edge.width = width->value; }
void PictureRules::edgeColor(const DrvColorRecord *color) { s_.edge.color = color->value; }
void PictureRules::edgeVisibility(int32_t flag) { s_.edge.visible = flag; }

// A pattern of a size out of range is no call of its own (the table checks it); one with an
// index out of range is not kept.
void PictureRules::patternTable(int32_t index, int32_t columns, int32_t rows, int32_t,
                                const uint8_t *rowBytes) {
  if (index < 0 || index >= kMaxPatternIndex) return;
  // Rows are padded to whole bytes: 12 columns by 3 rows copy 3 * 2 = 6 bytes from `rowBytes`.
  const auto bytes = static_cast<size_t>(Pattern::byteCount(columns, rows));
  s_.patterns[index] = Pattern{columns, rows, std::vector<uint8_t>(rowBytes, rowBytes + bytes)};
}

void PictureRules::lineEndStyle(int32_t which, int32_t kind, uint64_t first, uint64_t second) {
  // The parameters arrive as the raw bits of doubles, so they are reinterpreted, not converted:
  // 0x3FF0000000000000 becomes 1.0.
  const LineEnd end{kind, std::bit_cast<double>(first), std::bit_cast<double>(second)};
  // The tests are independent, so one call can set both ends, and an end not named keeps its
  // style.
  if (which & DRV_ENDS_START) s_.startEnd = end;
  if (which & DRV_ENDS_FINISH) s_.finishEnd = end;
}

// ---- Text ---------------------------------------------------------------------------------

void PictureRules::textFontIndex(int32_t font) { s_.text.font = font; }
void PictureRules::textColor(const DrvColorRecord *color) { s_.text.color = color->value; }
// After the cut to 16 bits, a height of zero or less makes textLayout derive one from the frame.
void PictureRules::characterHeight(int32_t height) { s_.text.height = low16(height); }

void PictureRules::characterOrientation(const DrvPoint vectors[2]) {
  // The up vector comes first. Lengths are kept as given; textLayout normalises them and replaces
  // zero vectors.
  s_.text.up = pointOf(vectors[0]);
  s_.text.base = pointOf(vectors[1]);
}

void PictureRules::textAlignment(const DrvAlignment *alignment, const uint64_t *) {
  s_.text.horizontalAlignment = alignment->horizontal;
  s_.text.verticalAlignment = alignment->vertical;
}

void PictureRules::underline(int32_t on, const DrvColorRecord *color) {
  // Flag and colour are replaced together, so switching the effect off also overwrites its colour.
  s_.text.underline = {on, color->value};
}

void PictureRules::shadow(int32_t on, const DrvColorRecord *color, const DrvPoint *offset) {
  s_.text.shadow = {on, color->value};
  s_.text.shadowOffset = pointOf(*offset);
}

void PictureRules::outline(int32_t on, int32_t, const DrvColorRecord *color) {
  s_.text.outline = {on, color->value};
}

}  // namespace img::devices
