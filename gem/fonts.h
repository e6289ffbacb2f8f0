// The font table the interpreter fills when the profile gave none.
#pragma once

#include "im_gem2/filter.h"
#include "im_gem2/gem.h"

namespace img::gem {

// Copies the 17 default entries into the instance's font table and sets its count.
void loadDefaultFonts(FilterInstance *instance);

// The font table cannot change while a run replays its records: between these calls MapFont
// chooses the driver font of each entry and pair of effects once for the run's state.
void beginFontChoices(const GemState *state);
void endFontChoices();

}  // namespace img::gem
