// The text records' handlers inside the interpreter: as Gem_Text and justified, with the
// run's font choices (null: none kept).
#pragma once

#include <cstdint>

#include "gem/fonts.h"
#include "im_gem2/gem.h"

namespace img::gem {

int textOutput(GemState *state, int32_t count, FontChoices *fonts);
int justifiedText(GemState *state, int32_t count, FontChoices *fonts);

}  // namespace img::gem
