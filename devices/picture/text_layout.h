// Text as placed on the picture: its size, its own frame from the orientation vectors, its
// baseline from the vertical alignment, its anchor from the horizontal one, the shadow's
// offset and an estimate of its extent. Metrics are in font sizes; the font size is the
// character height, which in GEM measures the character cell, as its line spacing shows,
// more than the capitals.
#pragma once

#include <string_view>

#include "devices/picture/fonts.h"
#include "devices/picture/geometry.h"
#include "devices/picture_state.h"

namespace img::picture {

enum class TextAnchor : unsigned char { Start, Middle, End };

struct TextLayout {
  double height = 0;    // the character height in force, or the device's own
  double fontSize = 0;
  // The text's frame, unit vectors: x along the base, and up.
  Vec base{1, 0}, up{0, 1};
  // The baseline's offset downward (against `up`) from the text's position, in picture units.
  double baseline = 0;
  TextAnchor anchor = TextAnchor::Start;
  // The outline's stroke, for letters drawn hollow.
  double outlineWidth() const { return fontSize / 24; }
  // Where the shadow goes, from the text's position.
  Vec shadowOffset{};

  // The point `x` along the base and `y` downward (against up) from `origin`.
  Vec at(Vec origin, double x, double y) const { return origin + base * x - up * y; }
};

TextLayout textLayout(const devices::TextAttributes &text, const Frame &frame);

// The font list's name of the text font in force: an index outside the list takes its first
// name, an empty list Helvetica.
std::string_view fontNameOf(const devices::PictureState &state);

// An estimate of the text's advance, in font sizes, that errs on the wide side.
double estimatedAdvance(std::string_view chars, const FontLook &font);

// The corners of the text's box in the text's frame, for the extent a cropped page keeps:
// x along the base from the anchored start over `advance`, y from the letters' tops to their
// bottoms, `stroke` around.
struct TextBox {
  double left, right, top, bottom;
};
TextBox textBox(const TextLayout &layout, double advance, double stroke);

}  // namespace img::picture
