// Text output and the text attributes: height (in metafile units or points), baseline
// rotation, alignment, colour and effects.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "gem/body_values.h"
#include "gem/colors.h"
#include "gem/driver_ops.h"
#include "gem/fonts.h"
#include "gem/geometry.h"
#include "gem/text.h"
#include "im_gem2/driver.h"
#include "im_gem2/gem.h"
#include "im_gem2/tavio.h"

namespace {

using namespace img::gem;

constexpr double kPointsPerInch = 72.0;
constexpr int32_t kFinal = 1;  // the text is complete in one call
constexpr uint8_t kUnderlined = 1u << 3, kOutlined = 1u << 4, kShadowed = 1u << 5;

// GEM horizontal alignment 0 left, 1 centre, 2 right; anything else is left.
constexpr std::array<int16_t, 3> kHorizontalAlignment = {1, 2, 3};
// GEM vertical alignment 0 baseline, 1 half, 2 ascent, 3 bottom, 4 descent, 5 top; else base.
constexpr std::array<int16_t, 6> kVerticalAlignment = {4, 3, 2, 5, 5, 1};
constexpr int16_t kLeft = 1, kBaseline = 4;

// The characters of a text record: one GEM word each, the character in its first byte. Texts
// of up to kLocalCharacters characters live on the stack, so the common short ones cost no
// allocation; longer ones in one zero-filled block, released on every path. Every byte is
// written before it is used.
constexpr int32_t kLocalCharacters = 256;

class TextBuffers {
 public:
  // The 2 × count bytes of the words, then count + 1 characters.
  explicit TextBuffers(int32_t count)
      : count_(count),
        block_(count <= kLocalCharacters ? nullptr : memalloc(3u * static_cast<uint32_t>(count) + 1)),
        bytes_(count <= kLocalCharacters ? local_ : static_cast<uint8_t *>(block_)) {}
  ~TextBuffers() { if_free(&block_); }
  TextBuffers(const TextBuffers &) = delete;
  TextBuffers &operator=(const TextBuffers &) = delete;

  bool allocated() const { return bytes_ != nullptr; }
  // Reads the words; true when all of them came.
  bool read(void *stream) {
    const int32_t bytes = 2 * count_;
    if (tavRead(stream, bytes_, bytes) != bytes) return false;
    char *text = chars();
    for (int32_t i = 0; i < count_; ++i) text[i] = static_cast<char>(bytes_[2 * i]);
    text[count_] = '\0';
    return true;
  }
  char *chars() const { return reinterpret_cast<char *>(bytes_) + 2 * count_; }

 private:
  int32_t count_;
  void *block_;
  uint8_t *bytes_;
  uint8_t local_[3 * kLocalCharacters + 1];
};

// Ends a text output in the drawing mode in force: false when nothing is to be drawn.
bool textIsDrawn(GemState *state, TextBuffers &buffers, int32_t count, FontChoices *fonts) {
  mapFont(state, state->fontIndex, fonts);
  if (state->drawMode == GEM_DRAW_SUPPRESS) return false;
  gem_char_translate(buffers.chars(), count);
  return true;
}

// Text ends a capture: nothing of it is kept.
void endCapture(GemState *state) {
  if (state->drawMode == GEM_DRAW_CAPTURE) state->drawMode = GEM_DRAW_SUPPRESS;
}

int32_t truncatedHeight(double height) {
  return static_cast<int32_t>(std::trunc(std::clamp(height, -2147483648.0, 2147483647.0)));
}

}  // namespace

int img::gem::textOutput(GemState *state, int32_t count, FontChoices *fonts) {
  send<DRV_TRANSPARENCY>(state, 1);
  if (count < 1) return IMG_RESULT_EMPTY_PRIMITIVE;
  TextBuffers buffers(count);
  if (!buffers.allocated()) return 0;
  int16_t position[2] = {};
  // A cut record draws nothing; the loop then meets the end of the data.
  if (get_point(state, position) != 0 || !buffers.read(state->stream)) return 0;
  if (!textIsDrawn(state, buffers, count, fonts)) return 0;
  const DrvPoint at = point(position[0], position[1]);
  send<DRV_TEXT>(state, &at, kFinal, static_cast<const char *>(buffers.chars()));
  endCapture(state);
  return 0;
}

int img::gem::justifiedText(GemState *state, int32_t count, FontChoices *fonts) {
  send<DRV_TRANSPARENCY>(state, 1);
  if (count < 1) return IMG_RESULT_EMPTY_PRIMITIVE;
  TextBuffers buffers(count);
  if (!buffers.allocated()) return 0;
  // x, y, length, an ignored value, the word- and character-spacing flags (ignored).
  int16_t values[6] = {};
  if (!readValues(state->stream, values, 6) || !buffers.read(state->stream)) return 0;
  if (!textIsDrawn(state, buffers, count, fonts)) return 0;
  const DrvPoint position = point(values[0], values[1]);
  const DrvPoint extent = point(-int32_t{values[2]}, -truncatedHeight(state->charHeight));
  send<DRV_RESTRICTED_TEXT>(state, &extent, &position, kFinal, static_cast<const char *>(buffers.chars()));
  endCapture(state);
  return 0;
}

extern "C" {

int Gem_Text(GemState *state, int32_t count) { return textOutput(state, count, nullptr); }

int justified(GemState *state, int32_t count) { return justifiedText(state, count, nullptr); }

int set_char_ht(GemState *state) {
  int16_t vertex[2] = {};
  if (get_point(state, vertex) != 0) return 0;
  state->charHeight = vertex[1];
  send<DRV_CHARACTER_HEIGHT>(state, int32_t{vertex[1]});
  return 0;
}

int set_point_char_ht(GemState *state) {
  int16_t points = 0;
  if (tavReadShort(state->stream, &points, 1) != 1) return 0;
  // Without a page size the scale is unknown: the height in force stays.
  if (state->unitsPerInch == 0) return 0;
  const double height = (points * static_cast<double>(state->unitsPerInch)) / kPointsPerInch;
  state->charHeight = height;
  send<DRV_CHARACTER_HEIGHT>(state, truncatedHeight(height));
  return 0;
}

int set_text_rotation(GemState *state) {
  int16_t angle = 0;
  if (tavReadShort(state->stream, &angle, 1) != 1) return 0;
  const Vector v = angleVector(angle);
  const int16_t c = v.x, s = v.y;
  DrvPoint vectors[2];
  if (state->coordMode == 2) {
    vectors[0] = point(-s, -c);
    vectors[1] = point(c, -s);
  } else {
    vectors[0] = point(-s, c);
    vectors[1] = point(c, s);
  }
  send<DRV_CHARACTER_ORIENTATION>(state, static_cast<const DrvPoint *>(vectors));
  return 0;
}

int set_char_color(GemState *state, int32_t index) {
  state->textColorIndex = static_cast<uint8_t>(reducedColor(state, index));
  const auto colour = valueRecord(state->textColorIndex);
  send<DRV_TEXT_COLOR>(state, &colour);
  return 0;
}

int set_text_align(GemState *state, const uint8_t *parameters) {
  const uint8_t horizontal = parameters[0], vertical = parameters[2];
  const DrvAlignment alignment = {
      horizontal < kHorizontalAlignment.size() ? kHorizontalAlignment[horizontal] : kLeft,
      vertical < kVerticalAlignment.size() ? kVerticalAlignment[vertical] : kBaseline,
  };
  static constexpr uint64_t kZeros[2] = {0, 0};
  send<DRV_TEXT_ALIGNMENT>(state, &alignment, kZeros);
  return 0;
}

int set_text_effects(GemState *state, const uint8_t *parameters) {
  const uint8_t effects = parameters[0];
  const auto colour = valueRecord(state->textColorIndex);
  const DrvPoint offset = point(0, 50);
  send<DRV_UNDERLINE>(state, (effects & kUnderlined) != 0 ? 1 : 0, &colour);
  send<DRV_OUTLINE>(state, (effects & kOutlined) != 0 ? 1 : 0, 0, &colour);
  send<DRV_SHADOW>(state, (effects & kShadowed) != 0 ? 1 : 0, &colour, &offset);
  return 0;
}

}  // extern "C"
