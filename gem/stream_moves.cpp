#include "gem/stream_moves.h"

#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"

namespace img::gem {
namespace {

constexpr uint32_t kFromStart = 0;
constexpr uint32_t kFromCurrent = 1;
constexpr uint32_t kFromEnd = 2;

const StreamRecord *record(void *stream) {
  return stream == nullptr ? nullptr : static_cast<const StreamRecord *>(GlobalLock(stream));
}

// File and memory streams keep their data in the library's own buffer; the other kinds pass
// each call on to a host procedure or the compound-document layer.
bool isBuffered(const StreamRecord &r) {
  return r.callback == nullptr && r.hostStream == nullptr && r.docMode == 0;
}

bool isMemory(const StreamRecord &r) { return isBuffered(r) && r.next == -1; }

}  // namespace

int32_t streamPosition(void *stream) { return tavSeek(stream, 0, kFromCurrent); }

namespace {

// The data end of a file or memory stream (-1 for the other kinds), and whether it is memory.
struct Limits {
  int32_t dataEnd = -1;
  bool memory = false;
};

Limits limits(void *stream) {
  const StreamRecord *r = record(stream);
  if (r == nullptr || !isBuffered(*r)) return {};
  // A memory stream's length is the index of its last data byte; a file's is its size.
  if (isMemory(*r)) return {r->length < 0 ? 0 : r->length + 1, true};
  return {r->length < 0 ? -1 : r->length, false};
}

bool moveTo(void *stream, int64_t target, const Limits &l) {
  if (stream == nullptr || target < 0 || target > INT32_MAX) return false;
  if (l.dataEnd >= 0 && target > l.dataEnd) return false;
  if (l.memory && target == l.dataEnd) return tavSeek(stream, 0, kFromEnd) == l.dataEnd;
  return tavSeek(stream, static_cast<int32_t>(target), kFromStart) != -1;
}

}  // namespace

int32_t knownDataEnd(void *stream) { return limits(stream).dataEnd; }

namespace {

// The end of a stream that does not know it: a move to the end and back to `position`.
int32_t measuredEnd(void *stream, int32_t position) {
  const int32_t end = tavSeek(stream, 0, kFromEnd);
  if (tavSeek(stream, position, kFromStart) != position) return -1;
  return end;
}

}  // namespace

int32_t measuredDataEnd(void *stream) {
  const int32_t known = knownDataEnd(stream);
  if (known >= 0) return known;
  const int32_t position = streamPosition(stream);
  return position < 0 ? -1 : measuredEnd(stream, position);
}

bool streamFailed(void *stream) {
  const StreamRecord *r = record(stream);
  return r != nullptr && r->error != 0;
}

bool moveStreamTo(void *stream, int64_t target) { return moveTo(stream, target, limits(stream)); }

bool skipStream(void *stream, int32_t count) {
  if (count == 0) return true;
  Limits l = limits(stream);
  const int32_t position = streamPosition(stream);
  if (position >= 0 && l.dataEnd < 0) l.dataEnd = measuredEnd(stream, position);
  // A stream that cannot tell where it stands or ends moves as it likes: only its own
  // answer tells.
  if (l.dataEnd < 0 || position < 0) return tavSeek(stream, count, kFromCurrent) != -1;
  return moveTo(stream, int64_t{position} + count, l);
}

}  // namespace img::gem
