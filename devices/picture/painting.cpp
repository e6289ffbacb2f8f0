#include "devices/picture/painting.h"

#include <algorithm>
#include <cmath>

#include "devices/picture/looks.h"

namespace img::picture {
namespace {

Cap capOf(int32_t kind) {
  switch (kind) {
    case DRV_END_ROUND: return Cap::Round;
    case DRV_END_PROJECTING: return Cap::Square;
    default: return Cap::Butt;
  }
}

double hundredths(double value) { return std::max(std::round(value * 100) / 100, 0.01); }

}  // namespace

double lineWidthOf(int32_t width, const Frame &frame) { return std::max(static_cast<double>(width), hairline(frame)); }

LineEnds lineEnds(const devices::PictureState &state) {
  const int32_t start = state.startEnd.kind, finish = state.finishEnd.kind;
  LineEnds ends;
  if (start == finish) {
    ends.cap = capOf(start);
    if (ends.cap == Cap::Round) ends.join = Join::Round;
    return ends;
  }
  ends.roundStart = start == DRV_END_ROUND;
  ends.roundFinish = finish == DRV_END_ROUND;
  return ends;
}

bool hasArrows(const devices::PictureState &state) {
  return state.startEnd.kind == DRV_END_ARROW || state.finishEnd.kind == DRV_END_ARROW;
}

std::optional<ArrowedLine> arrowedLine(const devices::PictureState &state, const Frame &frame,
                                       std::span<const Vec> points) {
  auto arrowOf = [](const devices::LineEnd &end) -> std::optional<ArrowParameters> {
    if (end.kind != DRV_END_ARROW) return std::nullopt;
    return ArrowParameters{end.first, end.second};
  };
  const auto start = arrowOf(state.startEnd), finish = arrowOf(state.finishEnd);
  if (!start && !finish) return std::nullopt;
  return arrowLine(points, lineWidthOf(state.line.width, frame), frame.span(), start, finish);
}

AreaLook areaLook(const devices::PictureState &state) {
  switch (state.fill.interiorStyle) {
    case DRV_INTERIOR_SOLID: return {AreaPaint::Solid};
    case DRV_INTERIOR_PATTERN: return {AreaPaint::Pattern};
    case DRV_INTERIOR_HATCH: return {AreaPaint::Hatch};
    case DRV_INTERIOR_EMPTY: return {AreaPaint::None};
    default: return {AreaPaint::None, true};  // hollow, and styles nobody defined
  }
}

double areaStrokeWidth(const devices::PictureState &state, const Frame &frame) {
  if (state.edge.visible) return lineWidthOf(state.edge.width, frame);
  return areaLook(state).outlineInFillColor ? lineWidthOf(0, frame) : 0;
}

PatternCells patternCells(const devices::PictureState &state, int32_t index) {
  if (auto entry = state.patterns.find(index); entry != state.patterns.end())
    return {entry->second.columns, entry->second.rows, entry->second.bits};
  const Bitmap8 &rows = builtInPattern(index);
  return {8, 8, rows};
}

double tileCell(const Frame &frame) { return hundredths(patternCell(frame)); }
double hatchSpacing(const Frame &frame, double lookSpacing) { return hundredths(patternCell(frame) * 8 * lookSpacing); }

}  // namespace img::picture
