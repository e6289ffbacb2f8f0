/*
 * Turns the attributes in force into what gets painted: stroke widths and ends, arrowheads, area
 * paints, pattern cells and the room an element takes. Lines, visible edges and hollow outlines
 * share lineWidthOf, so the hairline minimum holds for them alike. The extend functions reuse the
 * same width and end choices, so a change to one of those choices moves the crop of the page with
 * it.
 */
#include "devices/picture/painting.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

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

// The result is held at 0.01 or more, so 0.003 gives 0.01 rather than a zero size.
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
  // With unlike kinds the cap stays butt even at a projecting end; only a round end gets a flag.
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

OpenArc openArc(const devices::PictureState &state, const Frame &frame, const ConjugateEllipse &e, ArcSpan span) {
  constexpr int kSamplesPerTurn = 256;
  // A quarter turn takes 64 steps; 1/32 of a turn would take 8, so the minimum of 16 applies.
  const int count = std::max(16, static_cast<int>(std::ceil(span.sweep / (2 * std::numbers::pi) * kSamplesPerTurn)));
  OpenArc arc{span, std::nullopt, count};
  if (!hasArrows(state)) return arc;
  std::vector<Vec> samples;
  samples.reserve(static_cast<size_t>(count) + 1);
  for (int i = 0; i <= count; ++i) samples.push_back(e.at(span.t0 + span.sweep * i / count));
  arc.arrowed = arrowedLine(state, frame, samples);
  if (!arc.arrowed) return arc;
  // The parameter at `distance` along the samples from sample `from` stepping by `step`.
  auto parameterAt = [&](double distance, int from, int step) {
    double walked = 0;
    for (int i = from; i + step >= 0 && i + step <= count; i += step) {
      const double segment = length(samples[static_cast<size_t>(i + step)] - samples[static_cast<size_t>(i)]);
      // With 64 steps, segments of length 2 and distance 5, the walk from 0 stops at i = 2 with 4
      // walked and returns 2.5 / 64; from the far end it returns 61.5 / 64. For a distance of zero
      // or more the test passes only on a segment longer than zero, which keeps the division
      // defined.
      if (walked + segment > distance) return (i + step * (distance - walked) / segment) / count;
      walked += segment;
    }
    // A cut no shorter than the polyline ends up here and leaves that end of the arc whole: 0 from
    // the start, 1 from the finish.
    return static_cast<double>(from) / count;
  };
  const double first = parameterAt(arc.arrowed->startCut, 0, 1), last = parameterAt(arc.arrowed->endCut, count, -1);
  arc.drawn = {span.t0 + span.sweep * first, span.sweep * (last - first)};
  return arc;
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
  // The span views the table's own bytes, so the result must not outlive a change to that entry.
  if (auto entry = state.patterns.find(index); entry != state.patterns.end())
    return {entry->second.columns, entry->second.rows, entry->second.bits};
  const Bitmap8 &rows = builtInPattern(index);
  return {8, 8, rows};
}

double tileCell(const Frame &frame) { return hundredths(patternCell(frame)); }
// Rounding comes after the product: with a span of 1000 and `lookSpacing` 1 the result is 15.63,
// while 8 cells of 1.95 make 15.6.
double hatchSpacing(const Frame &frame, double lookSpacing) { return hundredths(patternCell(frame) * 8 * lookSpacing); }

void extendByLine(DrawnExtent &drawn, const devices::PictureState &state, const Frame &frame,
                  std::span<const Vec> points, const std::optional<ArrowedLine> &arrowed) {
  if (points.empty()) return;
  const double width = lineWidthOf(state.line.width, frame);
  const LineEnds ends = lineEnds(state);
  drawn.addStroke(points, false, width, ends.cap, ends.join);
  // A butt stroke stops at the end point, so the dot's radius has to be added separately.
  if (ends.roundStart) drawn.add(points.front(), width / 2);
  if (ends.roundFinish) drawn.add(points.back(), width / 2);
  if (!arrowed) return;
  for (const auto &head : {arrowed->start, arrowed->end})
    if (head)
      for (Vec corner : {head->tip, head->left, head->right}) drawn.add(corner);
}

void extendByArea(DrawnExtent &drawn, const devices::PictureState &state, const Frame &frame,
                  std::span<const Vec> outline, bool closed) {
  drawn.addStroke(outline, closed, areaStrokeWidth(state, frame), Cap::Butt, Join::Miter);
}

void extendByBox(DrawnExtent &drawn, const devices::PictureState &state, const Frame &frame, Vec first, Vec second) {
  const double half = areaStrokeWidth(state, frame) / 2;  // square corners: the stroke reaches half its width out
  // The corners may come in either order, so each side takes its own min or max before widening.
  drawn.add({std::min(first.x, second.x) - half, std::min(first.y, second.y) - half});
  drawn.add({std::max(first.x, second.x) + half, std::max(first.y, second.y) + half});
}

}  // namespace img::picture
