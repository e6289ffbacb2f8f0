// GEM colour indices as the driver receives them.
#pragma once

#include <cstdint>

#include "im_gem2/gem.h"

namespace img::gem {

// The low byte of a GEM colour index, reduced modulo the number of colours in the table.
inline int32_t reducedColor(const GemState *state, int32_t index) {
  const int32_t colours = state->colorCount > 0 ? state->colorCount : 16;
  return static_cast<uint8_t>(index) % colours;
}

}  // namespace img::gem
