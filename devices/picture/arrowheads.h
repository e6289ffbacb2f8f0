// Arrowheads at the ends of a line, worked out in the picture's own coordinates and apart from
// any way of drawing them, so that every painter draws the same heads. The tip of a head lies
// on the line's end point and the head points along the line's last stretch; the line is cut
// back so that it ends inside the head, never past its tip, and a line too short for its heads
// gets smaller heads rather than losing its shaft.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "devices/picture/plane.h"

namespace img::picture {

// lineEndStyle's two parameters for an arrow: its length and its width, in units of the
// arrow's measure (GEM sends 2 and 1).
struct ArrowParameters {
  double length = 2, width = 1;
};

// A head: a filled triangle.
struct Arrowhead {
  Vec tip, left, right;
};

// The line to stroke and the heads to fill.
struct ArrowedLine {
  std::vector<Vec> shaft;
  std::optional<Arrowhead> start, end;
  double startCut = 0, endCut = 0;  // how far along the line the shaft's ends were cut back
};

// The heads of the line through `points`, drawn `lineWidth` wide in a picture whose longer
// side is `span`, at the ends that have parameters. A line without length gets no heads.
ArrowedLine arrowLine(std::span<const Vec> points, double lineWidth, double span,
                      const std::optional<ArrowParameters> &start, const std::optional<ArrowParameters> &end);

}  // namespace img::picture
