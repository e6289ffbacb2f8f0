// Output primitives: vertex lists, the area elements with their capture for a deferred
// redraw, and the deferred element itself.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gem/body_values.h"
#include "gem/driver_ops.h"
#include "gem/geometry.h"
#include "gem/primitives.h"
#include "im_gem2/driver.h"
#include "im_gem2/gem.h"
#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"

namespace {

using namespace img::gem;

constexpr int32_t kMaxDrawnVertices = 2048;  // longer polylines and areas are cut here
constexpr uint32_t kVerticesPerRead = 512;   // vertices fetched per structure read

constexpr int32_t kPieClose = 0;  // close type of a pie

// Reads `count` vertices into point records. Fails (14, reported) at the first vertex that
// cannot be read.
int readVertices(GemState *state, DrvPoint *points, int32_t count) {
  int16_t values[2 * kVerticesPerRead];
  for (int32_t done = 0; done < count;) {
    const auto n = static_cast<uint32_t>(std::min<int32_t>(count - done, kVerticesPerRead));
    if (!readValues(state->stream, values, 2 * n)) {
      IMG_TAVGEN_ERROR(state->instance, IMG_RESULT_READ_FAILED);
      return IMG_RESULT_READ_FAILED;
    }
    for (uint32_t i = 0; i < n; ++i) points[done + i] = point(values[2 * i], values[2 * i + 1]);
    done += static_cast<int32_t>(n);
  }
  return 0;
}

// The vertex array of a record: up to kLocalVertices on the stack, so that the common short
// lists cost no allocation; longer ones of a polyline or filled area in a memory
// handle, of a polymarker in a short-lived block, both zero-filled and released on every path.
constexpr int32_t kLocalVertices = 64;

class VertexArray {
 public:
  VertexArray(int32_t count, bool inHandle) : inHandle_(inHandle) {
    const int32_t slots = std::max(count, 1);
    if (slots <= kLocalVertices) {
      // The vertices read fill the count they were asked for, or the array is not used; only
      // the slot of an empty list is sent as it is.
      if (count < 1) local_[0] = point(0, 0);
      points_ = local_;
      return;
    }
    const auto bytes = static_cast<uint32_t>(slots) * sizeof(DrvPoint);
    if (inHandle_) {
      handle_ = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, bytes);
      points_ = static_cast<DrvPoint *>(GlobalLock(handle_));
    } else {
      block_ = memalloc(bytes);
      points_ = static_cast<DrvPoint *>(block_);
    }
  }
  ~VertexArray() {
    if (points_ == local_) return;
    if (inHandle_) {
      if (handle_ != nullptr) GlobalUnlock(handle_);
      GlobalFree(handle_);
    } else {
      if_free(&block_);
    }
  }
  VertexArray(const VertexArray &) = delete;
  VertexArray &operator=(const VertexArray &) = delete;
  DrvPoint *points() const { return points_; }

 private:
  bool inHandle_;
  void *handle_ = nullptr;
  void *block_ = nullptr;
  DrvPoint *points_ = nullptr;
  DrvPoint local_[kLocalVertices];
};

template <int Operation>
int vertexList(GemState *state, int16_t count, ElementCode drawnWhileCapturing, bool cutLong) {
  if (count < 0) return IMG_RESULT_EMPTY_PRIMITIVE;
  VertexArray array(count, Operation != DRV_POLYMARKER);
  if (array.points() == nullptr) return IMG_RESULT_NO_MEMORY;
  if (int r = readVertices(state, array.points(), count); r != 0) return r;
  if (state->drawMode == GEM_DRAW_SUPPRESS) return 0;
  int32_t sent = count;
  if (cutLong && sent > kMaxDrawnVertices) {
    IMG_MESSAGE(state->instance, IMG_RESULT_VERTICES_CUT);
    sent = kMaxDrawnVertices;
  }
  send<Operation>(state, sent, static_cast<const DrvPoint *>(array.points()));
  if (state->drawMode == GEM_DRAW_CAPTURE) state->pendingKind = drawnWhileCapturing;
  return 0;
}

// An area element's raw values in reading order, from the metafile or the captured copy.
template <size_t N>
struct Body {
  int16_t v[N] = {};
};

template <size_t N>
int obtainBody(GemState *state, int32_t source, Body<N> &body) {
  if (source == GEM_SOURCE_METAFILE) {
    if (!readValues(state->stream, body.v, N)) {
      IMG_TAVGEN_ERROR(state->instance, IMG_RESULT_READ_FAILED);
      return IMG_RESULT_READ_FAILED;
    }
    return 0;
  }
  if (state->pendingElement != nullptr) std::memcpy(body.v, state->pendingElement, sizeof body.v);
  return 0;
}

// After the body is obtained: true when the element is to be drawn now. A capture keeps the
// raw values and the element's code and suppresses the element.
template <size_t N>
bool drawNow(GemState *state, const Body<N> &body, uint16_t code) {
  if (state->drawMode == GEM_DRAW) return true;
  if (state->drawMode == GEM_DRAW_CAPTURE) {
    if (state->pendingElement != nullptr) std::memcpy(state->pendingElement, body.v, sizeof body.v);
    state->pendingKind = code;
    state->drawMode = GEM_DRAW_SUPPRESS;
  }
  return false;
}

int16_t wrapped(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

}  // namespace

extern "C" {

int get_point(GemState *state, int16_t *out) {
  int16_t vertex[2] = {};
  if (!readValues(state->stream, vertex, 2)) {
    IMG_TAVGEN_ERROR(state->instance, IMG_RESULT_READ_FAILED);
    return IMG_RESULT_READ_FAILED;
  }
  out[0] = vertex[0];
  out[1] = vertex[1];
  return 0;
}

int Gem_Line(GemState *state, int16_t count) {
  return vertexList<DRV_POLYLINE>(state, count, kPolylineDrawn, true);
}

int Gem_Polygon(GemState *state, int16_t count) {
  return vertexList<DRV_POLYGON>(state, count, kFilledAreaDrawn, true);
}

int Gem_Marker(GemState *state, int16_t count) {
  return vertexList<DRV_POLYMARKER>(state, count, kPolymarkerDrawn, false);
}

int Gem_Rectangle(GemState *state, int32_t source) {
  Body<4> b;
  if (int r = obtainBody(state, source, b); r != 0) return r;
  if (!drawNow(state, b, kRectangleElement)) return 0;
  const DrvPoint corners[2] = {point(b.v[0], b.v[1]), point(b.v[2], b.v[3])};
  send<DRV_RECTANGLE>(state, corners);
  return 0;
}

int Gem_Circle(GemState *state, int32_t source) {
  Body<6> b;  // cx, cy, two ignored, radius, ignored
  if (int r = obtainBody(state, source, b); r != 0) return r;
  if (!drawNow(state, b, kCircleElement)) return 0;
  const DrvPoint centre = point(b.v[0], b.v[1]);
  send<DRV_CIRCLE>(state, &centre, uint32_t{static_cast<uint16_t>(b.v[4])});
  return 0;
}

int Gem_Ellipse(GemState *state, int32_t source) {
  Body<4> b;  // cx, cy, rx, ry
  if (int r = obtainBody(state, source, b); r != 0) return r;
  if (!drawNow(state, b, kEllipseElement)) return 0;
  const DrvPoint centre = point(b.v[0], b.v[1]);
  const DrvPoint endpoints[2] = {point(wrapped(b.v[0] + b.v[2]), b.v[1]), point(b.v[0], wrapped(b.v[1] + b.v[3]))};
  send<DRV_ELLIPSE>(state, &centre, endpoints);
  return 0;
}

int Gem_Arc(GemState *state, int32_t source, int32_t kind) {
  Body<10> b;  // cx, cy, four ignored, radius, ignored, start angle, end angle
  if (int r = obtainBody(state, source, b); r != 0) return r;
  if (!drawNow(state, b, static_cast<uint16_t>(kind))) return 0;
  const DrvPoint centre = point(b.v[0], b.v[1]);
  const Vector start = angleVector(b.v[8]), end = angleVector(b.v[9]);
  const DrvPoint vectors[2] = {point(start.x, start.y), point(end.x, end.y)};
  const uint32_t radius = static_cast<uint16_t>(b.v[6]);
  if (kind == kPie)
    send<DRV_CIRCULAR_ARC_CENTRE_CLOSE>(state, &centre, vectors, radius, kPieClose);
  else
    send<DRV_CIRCULAR_ARC_CENTRE>(state, &centre, vectors, radius);
  return 0;
}

int Gem_EllArc(GemState *state, int32_t source, int32_t kind) {
  Body<6> b;  // cx, cy, rx, ry, start angle, end angle
  if (int r = obtainBody(state, source, b); r != 0) return r;
  if (!drawNow(state, b, static_cast<uint16_t>(kind))) return 0;
  const int16_t cx = b.v[0], cy = b.v[1], rx = b.v[2], ry = b.v[3];
  Vector start = angleVector(b.v[4]), end = angleVector(b.v[5]);
  int16_t secondY = wrapped(cy + ry);
  if (state->coordMode == 2) {
    // y grows downward: counter-clockwise angles turn the other way on the page.
    start.y = static_cast<int16_t>(-start.y);
    end.y = static_cast<int16_t>(-end.y);
    secondY = wrapped(cy - ry);
  }
  const DrvPoint centre = point(cx, cy);
  const DrvPoint endpoints[2] = {point(wrapped(cx + rx), cy), point(cx, secondY)};
  const DrvPoint vectors[2] = {point(start.x, start.y), point(end.x, end.y)};
  if (kind == kEllipticalPie)
    send<DRV_ELLIPTICAL_ARC_CLOSE>(state, &centre, endpoints, vectors, kPieClose);
  else
    send<DRV_ELLIPTICAL_ARC>(state, &centre, endpoints, vectors);
  return 0;
}

int Gem_RoundedRect(GemState *state, int32_t source, int32_t kind) {
  Body<4> b;  // x1, y1, x2, y2
  if (int r = obtainBody(state, source, b); r != 0) return r;
  if (kind == kRoundedWithEdges) send<DRV_EDGE_VISIBILITY>(state, 1);
  if (state->drawMode == GEM_DRAW) {
    const int16_t rx = static_cast<int16_t>(std::abs(int32_t{b.v[0]} - b.v[2]) / 10);
    const int16_t ry = static_cast<int16_t>(std::abs(int32_t{b.v[1]} - b.v[3]) / 10);
    state->cornerRadius = point(rx, ry);
    const DrvPoint corners[2] = {point(b.v[0], b.v[1]), point(b.v[2], b.v[3])};
    send<DRV_ROUNDED_RECTANGLE>(state, corners, static_cast<const DrvPoint *>(&state->cornerRadius));
  } else {
    drawNow(state, b, kRoundedRectangleElement);
    if (kind == kRoundedWithEdges) state->roundRectOutline = 1;
  }
  send<DRV_EDGE_VISIBILITY>(state, int32_t{state->edgeVisible});
  return 0;
}

int DrawElement(GemState *state) {
  drawCapturedElement(state, true);
  return 0;
}

}  // extern "C"

void img::gem::drawCapturedElement(GemState *state, bool withEdges) {
  send<DRV_EDGE_VISIBILITY>(state, withEdges ? 1 : 0);
  switch (state->pendingKind) {
    case kArc:
    case kPie:
      Gem_Arc(state, GEM_SOURCE_CAPTURED, state->pendingKind);
      break;
    case kEllipticalArc:
    case kEllipticalPie:
      Gem_EllArc(state, GEM_SOURCE_CAPTURED, state->pendingKind);
      break;
    case kRectangleElement:
      Gem_Rectangle(state, GEM_SOURCE_CAPTURED);
      break;
    case kCircleElement:
      Gem_Circle(state, GEM_SOURCE_CAPTURED);
      break;
    case kEllipseElement:
      Gem_Ellipse(state, GEM_SOURCE_CAPTURED);
      break;
    case kRoundedRectangleElement: {
      const bool outlined = withEdges && state->roundRectOutline != 0;
      Gem_RoundedRect(state, GEM_SOURCE_CAPTURED, outlined ? kRoundedWithEdges : kRoundedFilled);
      break;
    }
    default:
      break;
  }
  send<DRV_EDGE_VISIBILITY>(state, int32_t{state->edgeVisible});
}
