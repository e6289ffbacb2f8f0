// Internal view of a stream handle: reaching its record, telling the kinds of stream apart,
// the constants of the buffer, and the read view kept beside the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"

namespace tavio {

// `next` of a memory stream.
constexpr int32_t kMemoryStreamMark = -1;
constexpr int32_t kBufferLastIndex = TAV_BUFFER_SIZE - 1;
constexpr uint16_t kDefaultLineFormat = TAV_LINE_LF;

enum class StreamKind { Callback, HostObject, Document, Memory, File };

// The data address of a memory handle, as GlobalLock gives it, read straight from the
// handle's header: handles never move and locking counts nothing, and every byte call
// passes here, so it costs no call. tavOpen locks each record once through GlobalLock,
// which also lets GlobalHandle find the record's handle from its address.
inline void *handleData(void *handle) { return static_cast<MemoryHandleHeader *>(handle)->data; }

inline StreamRecord *recordOf(void *stream) { return static_cast<StreamRecord *>(handleData(stream)); }

// The bytes tavRead may take from the buffer without telling the kind of stream: while
// `readable` is nonzero the record is a file or memory stream, `bytes` is its buffer's data
// and `readable` is last + 1; zero sends every read the long way. It is kept from the record
// alone (syncReadView) after each change of the buffer, of `last` or of the stream's kind,
// so it never claims a byte the record does not hold. `pos` stays the record's own, and
// docMode, which the compound layer switches in the record itself, is checked on every read.
struct ReadView {
  const unsigned char *bytes;
  uint32_t readable;
};

// A stream handle holds the public record and, after it, what the library keeps for itself;
// a record copied whole into another handle (as the compound layer makes its records) thus
// leaves the copy's view zero, and the copy's first read sets it up.
struct StreamBody {
  StreamRecord record;
  ReadView view;
};
static_assert(offsetof(StreamBody, record) == 0);

inline ReadView &viewOf(StreamRecord &r) { return reinterpret_cast<StreamBody &>(r).view; }

// The order in which every operation tells the kinds apart. Only reads and seeks consult
// docMode: compound streams are written and closed through their callback.
inline StreamKind kindOf(const StreamRecord &r, bool consultDocMode) {
  if (r.callback != nullptr) return StreamKind::Callback;
  if (r.hostStream != nullptr) return StreamKind::HostObject;
  if (consultDocMode && r.docMode != 0) return StreamKind::Document;
  if (r.next == kMemoryStreamMark) return StreamKind::Memory;
  return StreamKind::File;
}

inline bool isWritable(const StreamRecord &r) { return (r.openFlags & TAV_OPEN_WRITABLE_MASK) != 0; }

// A file whose size could not be taken (a pipe or terminal, such as a redirected "stdin" or
// "stdout") cannot be positioned: it is read and written strictly in sequence.
inline bool isSequentialFile(const StreamRecord &r) { return r.length < 0; }

inline unsigned char *bufferBytes(const StreamRecord &r) { return static_cast<unsigned char *>(handleData(r.buffer)); }

// True for file and memory streams: the kinds that work in the buffer.
inline bool isBuffered(const StreamRecord &r, bool consultDocMode) {
  const uintptr_t passedOn = reinterpret_cast<uintptr_t>(r.callback) | reinterpret_cast<uintptr_t>(r.hostStream) |
                             (consultDocMode ? r.docMode : 0u);
  return passedOn == 0;
}

// Bytes that can be read from the buffer at `pos` without a fill (0 or less when none).
inline int64_t bufferedBytesAhead(const StreamRecord &r) { return int64_t{r.last} - r.pos + 1; }

// Sets the read view from the record: the buffered bytes of a file or memory stream, none for
// the other kinds and for an empty buffer.
inline void syncReadView(StreamRecord &r) {
  ReadView &v = viewOf(r);
  const bool buffered = r.callback == nullptr && r.hostStream == nullptr && r.buffer != nullptr && r.last >= 0;
  v.bytes = buffered ? bufferBytes(r) : nullptr;
  v.readable = buffered ? static_cast<uint32_t>(r.last) + 1 : 0;
}

// Held by every operation that may move, refill, empty or replace the buffer: the view is
// off while the operation runs and set again from the record when it ends, on every path.
class ReadViewRefresh {
 public:
  explicit ReadViewRefresh(StreamRecord &r) : r_(r) { viewOf(r).readable = 0; }
  ~ReadViewRefresh() { syncReadView(r_); }
  ReadViewRefresh(const ReadViewRefresh &) = delete;
  ReadViewRefresh &operator=(const ReadViewRefresh &) = delete;

 private:
  StreamRecord &r_;
};

// Reads and writes up to this many bytes are served inline, without a call; longer ones pay
// for a memcpy anyway.
constexpr int32_t kInlineBytes = 16;

inline HostStreamObject *hostObject(const StreamRecord &r) {
  return static_cast<HostStreamObject *>(r.hostStream);
}

// Size of an open file, leaving its position where it was; -1 when it cannot be positioned.
int32_t fileLength(FILE *file);

// Memory streams: replaces the block by one of newLimit + 1 bytes and tells the caller's
// variable its address. False (nothing changed) when the size does not fit or memory is short.
bool growMemoryBlock(StreamRecord &r, int64_t newLimit);

// Copies 1 to 16 bytes in at most two moves of a fixed size each (the two may overlap).
[[gnu::always_inline]] inline void copySmall(unsigned char *to, const unsigned char *from, int32_t count) {
  if (count >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + count - 4, 4);
  } else {
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  }
}

// Every read the buffer cannot serve at once, dispatched on the kind of stream (tavRead's
// full path).
int32_t readThroughKind(void *stream, void *destination, int32_t count);

// tavRead: a few bytes already in the buffer cost a short copy and no call. The read view
// answers at once whether they are there, so the one-byte read costs about what getc costs:
// the record's address, `pos` against the view, docMode, the byte.
[[gnu::always_inline]] inline int32_t readBytes(void *stream, void *destination, int32_t count) {
  if (count == 1) [[likely]] {  // the commonest call: one byte, checked first
    if (stream != nullptr) [[likely]] {
      StreamRecord &r = *recordOf(stream);
      const ReadView &v = viewOf(r);
      const auto pos = static_cast<uint32_t>(r.pos);  // a negative pos is never below readable
      if (pos < v.readable && r.docMode == 0) [[likely]] {
        *static_cast<unsigned char *>(destination) = v.bytes[pos];
        r.pos = static_cast<int32_t>(pos + 1);
        return 1;
      }
    }
  } else if (stream != nullptr && count > 0 && count <= kInlineBytes) {
    StreamRecord &r = *recordOf(stream);
    const ReadView &v = viewOf(r);
    const auto pos = static_cast<uint32_t>(r.pos);
    if (uint64_t{pos} + static_cast<uint32_t>(count) <= v.readable && r.docMode == 0) {
      copySmall(static_cast<unsigned char *>(destination), v.bytes + pos, count);
      r.pos = static_cast<int32_t>(pos) + count;
      return count;
    }
  }
  return readThroughKind(stream, destination, count);
}

// Every write the buffer cannot take at once, dispatched on the kind of stream (tavWrite's
// full path).
int32_t writeThroughKind(void *stream, const void *source, int32_t count);

// tavWrite: a few bytes that fit in the buffer cost a short copy and no call.
inline int32_t writeBytes(void *stream, const void *source, int32_t count) {
  if (stream != nullptr && count > 0 && count <= kInlineBytes) {
    StreamRecord &r = *recordOf(stream);
    if (isBuffered(r, false) && int64_t{r.limit} - r.pos + 1 >= count && r.pos >= 0) {
      const auto *from = static_cast<const unsigned char *>(source);
      unsigned char *to = bufferBytes(r) + r.pos;
      for (int32_t i = 0; i < count; ++i) to[i] = from[i];
      r.pos += count;
      if (r.pos - 1 > r.last) r.last = r.pos - 1;
      r.dirty = 1;
      return count;
    }
  }
  return writeThroughKind(stream, source, count);
}

}  // namespace tavio
