// Line, marker, fill and perimeter attributes: GEM numbers mapped to the driver's. Every line
// setting is sent twice, as the line and as the edge attribute.
#include <array>
#include <cstdint>

#include "gem/body_values.h"
#include "gem/colors.h"
#include "gem/driver_ops.h"
#include "im_gem2/gem.h"
#include "im_gem2/tavio.h"

namespace {

using img::gem::send;
using img::gem::valueRecord;

// GEM line types 1 to 6; anything else is solid (1).
constexpr std::array<int16_t, 7> kLineTypes = {1, 1, -2, 3, 4, 2, 5};
// GEM marker types 1 to 6; anything else is a dot (1).
constexpr std::array<int16_t, 7> kMarkerTypes = {1, 1, 2, 3, -18, 5, -11};
// GEM interior styles 0 to 4; anything else is hollow (0).
constexpr std::array<int16_t, 5> kInteriorStyles = {0, 1, 2, 3, 2};
// GEM hatch indices 1 to 12.
constexpr std::array<int16_t, 12> kHatches = {3, -3, 6, 2, 1, 5, -13, -13, -16, -12, -11, -15};

constexpr uint8_t kStyleSolid = 1, kStylePattern = 2, kStyleHatch = 3, kStyleUserDefined = 4;
constexpr uint8_t kSolidPattern = 8;      // pattern 8 is the solid interior
constexpr int32_t kExtraPatternShift = 8; // GEM patterns 9 to 24 are driver patterns 17 to 32
constexpr int32_t kFirstExtraPattern = 17;

// The 16 extra fill patterns, 8 × 8 pixels, one byte per row, top row first.
constexpr uint8_t kExtraPatterns[16][8] = {
    {0xFF, 0xFF, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x80}, {0x04, 0x00, 0x50, 0x00, 0x01, 0x04, 0x00, 0x40},
    {0x00, 0x00, 0x02, 0x80, 0x00, 0x00, 0x80, 0x02}, {0xCC, 0xCC, 0x0C, 0x00, 0xCC, 0xCC, 0x00, 0x0C},
    {0x30, 0x00, 0x00, 0x00, 0x00, 0x30, 0x00, 0x00}, {0xC0, 0x71, 0x1C, 0x0F, 0xE3, 0xC1, 0x01, 0xE0},
    {0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00}, {0xFF, 0x80, 0x30, 0x18, 0x01, 0xFF, 0x18, 0x0C},
    {0xCC, 0xCC, 0xC0, 0x80, 0x0C, 0x18, 0xC0, 0xC1}, {0x00, 0xC0, 0xCC, 0xCC, 0x00, 0xC0, 0xC0, 0xC0},
    {0xBF, 0x7F, 0xFF, 0xC0, 0x7F, 0xBF, 0xC0, 0xFF}, {0x80, 0x00, 0x20, 0x02, 0x00, 0x80, 0x02, 0x20},
    {0x80, 0x01, 0x08, 0x10, 0x00, 0x60, 0x80, 0x00}, {0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00},
    {0x01, 0xC0, 0x1F, 0xFC, 0x7F, 0xFF, 0x07, 0xF0}, {0x01, 0x01, 0x10, 0x10, 0x80, 0x80, 0x08, 0x08},
};

// GEM line end styles 0 (square), 1 (arrow), 2 (rounded): the driver's kind and parameters.
struct LineEnd {
  int32_t kind;
  double first, second;
};
constexpr std::array<LineEnd, 3> kLineEnds = {{{2, 1.0, 1.0}, {4, 2.0, 1.0}, {1, 1.0, 1.0}}};
constexpr int32_t kStartEnd = 1, kFinishEnd = 2, kBothEnds = 3;

template <size_t N>
int16_t mapped(const std::array<int16_t, N> &table, int32_t value, int16_t otherwise) {
  return value >= 0 && static_cast<size_t>(value) < N ? table[static_cast<size_t>(value)] : otherwise;
}

// Types the driver reads as 16-bit arrive widened without sign extension.
int32_t asSixteenBits(int16_t value) { return static_cast<uint16_t>(value); }

const LineEnd &lineEnd(int16_t style) {
  return style >= 0 && static_cast<size_t>(style) < kLineEnds.size() ? kLineEnds[static_cast<size_t>(style)]
                                                                     : kLineEnds[0];
}

void sendLineEnd(GemState *state, int32_t which, const LineEnd &end) {
  send<DRV_LINE_END_STYLE>(state, which, end.kind, img::gem::doubleBits(end.first), img::gem::doubleBits(end.second));
}

}  // namespace

extern "C" {

int set_line_style(GemState *state, int32_t type) {
  const int32_t driverType = asSixteenBits(mapped(kLineTypes, static_cast<uint8_t>(type), 1));
  if (state->drawMode == GEM_DRAW_SUPPRESS) state->roundRectOutline = 1;
  send<DRV_LINE_TYPE>(state, driverType);
  send<DRV_EDGE_TYPE>(state, driverType);
  return 0;
}

int set_line_width(GemState *state, const uint8_t *vertex) {
  // The first vertex value, little-endian whatever the stream's byte order.
  const auto width = static_cast<int16_t>(vertex[0] | vertex[1] << 8);
  const auto record = valueRecord(width);
  send<DRV_LINE_WIDTH>(state, &record);
  send<DRV_EDGE_WIDTH>(state, &record);
  return 0;
}

int set_line_color(GemState *state, int32_t index) {
  const auto record = valueRecord(img::gem::reducedColor(state, index));
  send<DRV_LINE_COLOR>(state, &record);
  send<DRV_EDGE_COLOR>(state, &record);
  return 0;
}

int set_line_ends(GemState *state) {
  int16_t styles[2] = {};
  // A cut record sends nothing rather than made-up styles.
  if (!img::gem::readValues(state->stream, styles, 2)) return 0;
  const LineEnd &start = lineEnd(styles[0]);
  if (styles[0] == styles[1]) {
    sendLineEnd(state, kBothEnds, start);
    return 0;
  }
  sendLineEnd(state, kStartEnd, start);
  sendLineEnd(state, kFinishEnd, lineEnd(styles[1]));
  return 0;
}

int set_mark_style(GemState *state, int32_t type) {
  send<DRV_MARKER_TYPE>(state, asSixteenBits(mapped(kMarkerTypes, static_cast<uint8_t>(type), 1)));
  return 0;
}

int set_mark_ht(GemState *state) {
  int16_t vertex[2] = {};
  if (!img::gem::readValues(state->stream, vertex, 2)) return 0;
  // GEM puts 0 in the first value and the height in the second.
  const auto size = valueRecord(vertex[1]);
  send<DRV_MARKER_SIZE>(state, &size);
  return 0;
}

int set_mark_color(GemState *state, int32_t index) {
  const auto colour = valueRecord(img::gem::reducedColor(state, index));
  send<DRV_MARKER_COLOR>(state, &colour);
  return 0;
}

int set_fill_style(GemState *state, int32_t style) {
  state->fillStyle = static_cast<uint8_t>(style);
  send<DRV_INTERIOR_STYLE>(state, int32_t{mapped(kInteriorStyles, state->fillStyle, 0)});
  return 0;
}

int set_fill_color(GemState *state, int32_t index) {
  state->fillColorRaw = static_cast<uint8_t>(index);
  const auto colour = valueRecord(img::gem::reducedColor(state, index));
  send<DRV_FILL_COLOR>(state, &colour);
  return 0;
}

int set_fill_index(GemState *state, int32_t index) {
  const auto gemIndex = static_cast<uint8_t>(index);
  state->fillIndex = gemIndex;
  const auto noColour = valueRecord(0);
  switch (state->fillStyle) {
    case kStyleHatch:
      // Hatches outside 1 to 12 have no driver hatch: the one in force stays.
      if (gemIndex >= 1 && gemIndex <= kHatches.size())
        send<DRV_HATCH_INDEX>(state, asSixteenBits(kHatches[gemIndex - 1u]));
      return 0;
    case kStyleUserDefined:
      send<DRV_AUXILIARY_COLOR>(state, &noColour);
      send<DRV_PATTERN_INDEX>(state, int32_t{gemIndex});
      return 0;
    case kStylePattern: {
      if (gemIndex == kSolidPattern) {
        send<DRV_INTERIOR_STYLE>(state, int32_t{kStyleSolid});
        return 0;
      }
      send<DRV_AUXILIARY_COLOR>(state, &noColour);
      int32_t pattern = gemIndex;
      if (gemIndex > kSolidPattern) {
        if (state->patternsLoaded == 0) {
          send<DRV_TRANSPARENCY>(state, 0);
          for (int32_t k = 0; k < 16; ++k)
            send<DRV_PATTERN_TABLE>(state, kFirstExtraPattern + k, 8, 8, 0, &kExtraPatterns[k][0]);
          state->patternsLoaded = 1;
        }
        pattern += kExtraPatternShift;
      }
      send<DRV_INTERIOR_STYLE>(state, int32_t{kStylePattern});
      send<DRV_PATTERN_INDEX>(state, pattern);
      return 0;
    }
    default:
      return 0;
  }
}

int set_edge_vision(GemState *state, int32_t value) {
  state->edgeVisible = value != 0 ? 1 : 0;
  send<DRV_EDGE_VISIBILITY>(state, int32_t{state->edgeVisible});
  return 0;
}

}  // extern "C"
