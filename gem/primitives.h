// The primitives' names and entry points inside the interpreter.
#pragma once

#include <cstdint>

#include "im_gem2/gem.h"

namespace img::gem {

// Element codes of a captured element; the arc kinds are also Gem_Arc's and Gem_EllArc's kinds.
enum ElementCode : uint16_t {
  kArc = 2,
  kPie = 3,
  kEllipticalArc = 6,
  kEllipticalPie = 7,
  kRectangleElement = 11,
  kCircleElement = 22,
  kPolylineDrawn = 55,
  kEllipseElement = 66,
  kFilledAreaDrawn = 77,
  kPolymarkerDrawn = 88,
  kRoundedRectangleElement = 99,
};

// Gem_RoundedRect's kinds.
constexpr int32_t kRoundedWithEdges = 2;  // GDP 8: edges forced visible while drawing
constexpr int32_t kRoundedFilled = 1;     // GDP 9

// Draws the captured element as DrawElement does; without edges, the element's edges stay
// hidden while it is drawn and a rounded rectangle is drawn as the filled kind.
void drawCapturedElement(GemState *state, bool withEdges);

}  // namespace img::gem
