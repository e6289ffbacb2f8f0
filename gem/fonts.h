// Font mapping: the font table the interpreter fills when the profile gave none, and the
// driver font chosen for an entry of the table and the effects in force.
#pragma once

#include <cstdint>

#include "im_gem2/filter.h"
#include "im_gem2/gem.h"

namespace img::gem {

// Copies the 17 default entries into the instance's font table and sets its count.
void loadDefaultFonts(FilterInstance *instance);

// The font table cannot change while a run replays its records: a run chooses the driver font
// of each entry and pair of effects once (0: not chosen yet).
struct FontChoices {
  int8_t font[IMG_MAX_FONTS][4] = {};
};

// Chooses the driver font (from 1) for a font table entry and the state's effects and sends
// it; `choices` (null: none) keeps what was chosen.
int mapFont(GemState *state, int32_t entry, FontChoices *choices);

}  // namespace img::gem
