/*
 * Works out the page's rectangle and its physical scale; millimetresPerUnit needs the finished
 * box, so pageBox comes first.
 */
#include "devices/picture/page.h"

#include <algorithm>
#include <cmath>

namespace img::picture {

PageBox pageBox(const Frame &frame, const DrawnExtent &drawn, bool crop) {
  if (!crop || drawn.empty()) return {0, 0, frame.width(), frame.height()};
  // Mapping to the page may reverse an axis, so the corners are sorted again below.
  const double xa = frame.pageX(drawn.min().x), xb = frame.pageX(drawn.max().x);
  const double ya = frame.pageY(drawn.min().y), yb = frame.pageY(drawn.max().y);
  const double x = std::floor(std::min(xa, xb)), y = std::floor(std::min(ya, yb));
  // A span from 2.3 to 7.1 gives start 2 and width 6; a flat one at 5 gives width 1, not 0.
  return {x, y, std::max(std::ceil(std::max(xa, xb)) - x, 1.0), std::max(std::ceil(std::max(ya, yb)) - y, 1.0)};
}

double millimetresPerUnit(const devices::PictureState &state, const PageBox &page) {
  const double factor = state.scalingFactor;
  if (state.scalingMode != 1 || !std::isfinite(factor) || factor <= 0 || factor >= 1e4) return 0;
  // Sizes are written with two decimals: one that would round to nothing gives way to units.
  if (page.width * factor < 0.01 || page.height * factor < 0.01) return 0;
  return factor;
}

}  // namespace img::picture
