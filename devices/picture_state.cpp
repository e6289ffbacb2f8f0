/*
 * Fills the first sixteen colours of a new picture state and resolves 1-based font indices; the
 * other colours stay black.
 */
#include "devices/picture_state.h"

namespace img::devices {

namespace {

// Entries 0 to 15 before a colour table arrives.
constexpr Rgb kDefaultPalette[PictureState::kDefaultColors] = {
    {255, 255, 255}, {0, 0, 0},     {255, 0, 0},   {0, 255, 0},
    {0, 0, 255},     {0, 255, 255}, {255, 255, 0}, {255, 0, 255},
    {170, 170, 170}, {85, 85, 85},  {127, 0, 0},   {0, 127, 0},
    {0, 0, 127},     {0, 127, 127}, {127, 127, 0}, {127, 0, 127},
};

}  // namespace

PictureState::PictureState() {
  for (int i = 0; i < kDefaultColors; ++i) colors[i] = kDefaultPalette[i];
}

const std::string &PictureState::fontName(int32_t index) const {
  static const std::string kNone;
  // Index 0, a negative index or one past the list yields the shared empty string; with two fonts,
  // index 2 reads fonts[1].
  if (index < 1 || static_cast<size_t>(index) > fonts.size()) return kNone;
  return fonts[static_cast<size_t>(index) - 1];
}

}  // namespace img::devices
