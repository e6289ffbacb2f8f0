#include "gem/stream_moves.h"

#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"
#include "tavio/door.h"

namespace img::gem {

int32_t streamPosition(void *stream) { return tavio::position(stream); }

namespace {

// The data end of a file or memory stream (-1 for the other kinds), and whether it is memory.
struct Limits {
  int32_t dataEnd = -1;
  bool memory = false;
};

// Host procedures and compound streams tell no data end; memory blocks and files do.
Limits limits(void *stream) {
  if (stream == nullptr) return {};
  const tavio::Kind kind = tavio::kindOf(stream, true);
  if (kind == tavio::Kind::Procedure) return {};
  return {static_cast<int32_t>(tavio::dataEnd(stream, true)), kind == tavio::Kind::Memory};
}

bool moveTo(void *stream, int64_t target, const Limits &l) {
  if (stream == nullptr || target < 0 || target > INT32_MAX) return false;
  if (l.dataEnd >= 0 && target > l.dataEnd) return false;
  if (l.memory && target == l.dataEnd) return tavSeek(stream, 0, TAV_SEEK_END) == l.dataEnd;
  return tavSeek(stream, static_cast<int32_t>(target), TAV_SEEK_START) != -1;
}

}  // namespace

int32_t knownDataEnd(void *stream) { return limits(stream).dataEnd; }

namespace {

// The end of a stream that does not know it: a move to the end and back to `position`.
int32_t measuredEnd(void *stream, int32_t position) {
  const int32_t end = tavSeek(stream, 0, TAV_SEEK_END);
  if (tavSeek(stream, position, TAV_SEEK_START) != position) return -1;
  return end;
}

}  // namespace

int32_t measuredDataEnd(void *stream) {
  const int32_t known = knownDataEnd(stream);
  if (known >= 0) return known;
  const int32_t position = streamPosition(stream);
  return position < 0 ? -1 : measuredEnd(stream, position);
}

bool streamFailed(void *stream) { return tavio::failed(stream); }

bool moveStreamTo(void *stream, int64_t target) { return moveTo(stream, target, limits(stream)); }

bool skipStream(void *stream, int32_t count, int32_t dataEnd) {
  if (count == 0) return true;
  Limits l = limits(stream);
  const int32_t position = streamPosition(stream);
  if (position >= 0 && l.dataEnd < 0) l.dataEnd = dataEnd >= 0 ? dataEnd : measuredEnd(stream, position);
  // A stream that cannot tell where it stands or ends moves as it likes: only its own
  // answer tells.
  if (l.dataEnd < 0 || position < 0) return tavSeek(stream, count, TAV_SEEK_CURRENT) != -1;
  return moveTo(stream, int64_t{position} + count, l);
}

}  // namespace img::gem
