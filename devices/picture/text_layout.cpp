/*
 * Places a text and estimates the room it takes. textLayout settles size, axes, baseline and
 * shadow offset, with lengths in picture units. estimatedAdvance works in font sizes, so its
 * result has to be multiplied by `fontSize` before textBox can combine it with the layout.
 */
#include "devices/picture/text_layout.h"

#include <string_view>

namespace img::picture {
namespace {

constexpr double kFontSizePerHeight = 1.0;
constexpr double kCapHeight = 0.72;
constexpr double kTopLine = 0.8;
constexpr double kBottomLine = 0.22;
// A shadow's offset is given in 1/500 of the character height.
constexpr double kShadowOffsetUnit = 1.0 / 500;
// Reaches of the letters above and below the baseline, accents included.
constexpr double kAscent = 0.95;
constexpr double kDescent = 0.25;

Vec vec(devices::Point p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

}  // namespace

TextLayout textLayout(const devices::TextAttributes &text, const Frame &frame) {
  TextLayout layout;
  layout.height = text.height > 0 ? text.height : frame.span() / 50;
  layout.fontSize = layout.height * kFontSizePerHeight;
  Vec base = vec(text.base), up = vec(text.up);
  // Zero vectors are replaced before the divisions below; a zero `up` becomes `base` turned by a
  // quarter, so base (0, 1) gives up (-1, 0).
  if (length(base) == 0) base = {1, 0};
  if (length(up) == 0) up = {-base.y, base.x};
  layout.base = base * (1 / length(base));
  layout.up = up * (1 / length(up));
  // Positive offsets move the letters down: at font size 100, top gives 80, half 36 and bottom
  // -22.
  switch (text.verticalAlignment) {
    case DRV_VALIGN_TOP: layout.baseline = kTopLine * layout.fontSize; break;
    case DRV_VALIGN_CAP: layout.baseline = kCapHeight * layout.fontSize; break;
    case DRV_VALIGN_HALF: layout.baseline = kCapHeight / 2 * layout.fontSize; break;
    case DRV_VALIGN_BOTTOM: layout.baseline = -kBottomLine * layout.fontSize; break;
    default: break;  // base and normal
  }
  layout.anchor = text.horizontalAlignment == DRV_HALIGN_CENTRE  ? TextAnchor::Middle
                  : text.horizontalAlignment == DRV_HALIGN_RIGHT ? TextAnchor::End
                                                                 : TextAnchor::Start;
  const double unit = layout.height * kShadowOffsetUnit;
  // At height 100 a unit is 0.2, so an offset of (50, -50) moves the shadow 10 along the base and
  // 10 up.
  layout.shadowOffset = layout.base * (text.shadowOffset.x * unit) + layout.up * (-text.shadowOffset.y * unit);
  return layout;
}

std::string_view fontNameOf(const devices::PictureState &state) {
  const int32_t font = state.text.font;
  // The view points into `state.fonts`, so it goes stale when the font list is replaced.
  if (font >= 1 && static_cast<size_t>(font) <= state.fonts.size()) return state.fonts[static_cast<size_t>(font) - 1];
  return state.fonts.empty() ? std::string_view("Swiss:Helvetica") : std::string_view(state.fonts.front());
}

// The faces the device names (Helvetica, Times and their stand-ins) give most letters a little
// over half the size, capitals and a few wide letters more, Courier 0.6 to each.
double estimatedAdvance(std::string_view chars, const FontLook &font) {
  if (font.monospace()) return 0.6 * static_cast<double>(chars.size());
  double advance = 0;
  for (char c : chars) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::string_view(" !'(),.:;[]`fijlrtI|").find(c) != std::string_view::npos) advance += 0.34;
    else if (std::string_view("MWmw@%").find(c) != std::string_view::npos) advance += 0.95;
    else if ((byte >= 'A' && byte <= 'Z') || byte >= 0xC0) advance += 0.75;
    else advance += 0.6;
  }
  return font.weight >= 600 ? advance * 1.1 : advance;
}

TextBox textBox(const TextLayout &layout, double advance, double stroke) {
  const double start = layout.anchor == TextAnchor::Middle ? -advance / 2
                       : layout.anchor == TextAnchor::End  ? -advance
                                                           : 0;
  // Centred text with advance 200, font size 100, baseline 0 and no stroke spans -100 to 100
  // across and -95 to 25 down.
  return {start - stroke, start + advance + stroke, layout.baseline - kAscent * layout.fontSize - stroke,
          layout.baseline + kDescent * layout.fontSize + stroke};
}

}  // namespace img::picture
