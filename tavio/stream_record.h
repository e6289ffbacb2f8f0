// Internal view of a stream handle: reaching its record, telling the kinds of stream apart,
// and the constants of the buffer.
#pragma once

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

// tavRead: a few bytes already in the buffer cost a short copy and no call.
[[gnu::always_inline]] inline int32_t readBytes(void *stream, void *destination, int32_t count) {
  if (count == 1) {  // the commonest call: one byte, checked first
    if (stream != nullptr) [[likely]] {
      StreamRecord &r = *recordOf(stream);
      const int32_t pos = r.pos;
      if (pos <= r.last && isBuffered(r, true)) [[likely]] {
        *static_cast<unsigned char *>(destination) = bufferBytes(r)[pos];
        r.pos = pos + 1;
        return 1;
      }
    }
  } else if (stream != nullptr && count > 0 && count <= kInlineBytes) {
    StreamRecord &r = *recordOf(stream);
    if (bufferedBytesAhead(r) >= count && isBuffered(r, true)) {
      copySmall(static_cast<unsigned char *>(destination), bufferBytes(r) + r.pos, count);
      r.pos += count;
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
