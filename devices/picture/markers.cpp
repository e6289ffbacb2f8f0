#include "devices/picture/markers.h"

#include "devices/picture/painting.h"

namespace img::picture {

MarkerLook markerLook(const devices::PictureState &state, const Frame &frame) {
  MarkerLook look;
  look.shape = markerShape(state.marker.type);
  look.hairline = hairline(frame);
  // A marker stays visible however small its size: GEM's default size is one unit.
  const double size = state.marker.size;
  look.size = size > 0 ? std::max(size, frame.span() / 200) : frame.span() / 100;
  look.filled = markerShapeIsFilled(look.shape);
  look.strokeWidth = look.filled ? 0 : std::max(look.hairline, look.size / 12);
  look.upward = -look.size / 2 * frame.ySign();
  return look;
}

}  // namespace img::picture
