// The picture's geometry as SVG: the frame's transform and arcs as path data.
#pragma once

#include <string>

#include "devices/picture/geometry.h"

namespace img::svg {

using picture::ArcSpan;
using picture::ConjugateEllipse;
using picture::Frame;
using picture::Vec;

// "matrix(a 0 0 d e f)": picture to page.
std::string frameTransform(const Frame &frame);

// Appends the path data of an arc, beginning with a move to the arc's start.
void appendArcPath(std::string &out, const ConjugateEllipse &e, ArcSpan span);

}  // namespace img::svg
