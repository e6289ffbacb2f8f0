// The font table the interpreter fills when the profile gave none.
#pragma once

#include "im_gem2/filter.h"

namespace img::gem {

// Copies the 17 default entries into the instance's font table and sets its count.
void loadDefaultFonts(FilterInstance *instance);

}  // namespace img::gem
