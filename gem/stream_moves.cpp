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

int32_t knownDataEnd(void *stream) {
  const StreamRecord *r = record(stream);
  if (r == nullptr || !isBuffered(*r)) return -1;
  // A memory stream's length is the index of its last data byte; a file's is its size.
  if (isMemory(*r)) return r->length < 0 ? 0 : r->length + 1;
  return r->length < 0 ? -1 : r->length;
}

bool streamFailed(void *stream) {
  const StreamRecord *r = record(stream);
  return r != nullptr && r->error != 0;
}

bool moveStreamTo(void *stream, int64_t target) {
  if (stream == nullptr || target < 0 || target > INT32_MAX) return false;
  const int32_t end = knownDataEnd(stream);
  if (end >= 0 && target > end) return false;
  const StreamRecord *r = record(stream);
  if (end >= 0 && target == end && isMemory(*r)) return tavSeek(stream, 0, kFromEnd) == end;
  return tavSeek(stream, static_cast<int32_t>(target), kFromStart) != -1;
}

}  // namespace img::gem
