// The page a picture is laid out on: the extent's rectangle seen upright, or, cropped, the box
// of what the picture draws widened to whole units; and its physical size when the picture has
// one.
#pragma once

#include "devices/picture/drawn_extent.h"
#include "devices/picture/geometry.h"
#include "devices/picture_state.h"

namespace img::picture {

// The page's rectangle on the page's own axes (y downward), in picture units.
struct PageBox {
  double x = 0, y = 0, width = 1, height = 1;
};
// `drawn` is what the picture draws, used when `crop` is set and it is not empty.
PageBox pageBox(const Frame &frame, const DrawnExtent &drawn, bool crop);

// Millimetres per picture unit when scaling mode 1 gives the picture a physical size that
// does not round to nothing on `page`, else 0: the page is in plain units then.
double millimetresPerUnit(const devices::PictureState &state, const PageBox &page);

}  // namespace img::picture
