// The primitives' entry points inside the interpreter.
#pragma once

#include "im_gem2/gem.h"

namespace img::gem {

// Draws the captured element as DrawElement does; without edges, the element's edges stay
// hidden while it is drawn and a rounded rectangle is drawn as the filled kind.
void drawCapturedElement(GemState *state, bool withEdges);

}  // namespace img::gem
