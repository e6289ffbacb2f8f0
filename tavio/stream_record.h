// Internal view of a stream handle: reaching its record, telling the kinds of stream apart,
// and the constants of the buffer.
#pragma once

#include <cstdint>

#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"

namespace tavio {

// `next` of a memory stream.
constexpr int32_t kMemoryStreamMark = -1;
constexpr int32_t kBufferLastIndex = TAV_BUFFER_SIZE - 1;
constexpr uint16_t kDefaultLineFormat = TAV_LINE_LF;

enum class StreamKind { Callback, HostObject, Document, Memory, File };

// Memory handles never move, so the record's address stays valid for the handle's life.
inline StreamRecord *recordOf(void *stream) { return static_cast<StreamRecord *>(GlobalLock(stream)); }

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

inline unsigned char *bufferBytes(const StreamRecord &r) {
  return static_cast<unsigned char *>(GlobalLock(r.buffer));
}

inline HostStreamObject *hostObject(const StreamRecord &r) {
  return static_cast<HostStreamObject *>(r.hostStream);
}

// Size of an open file, leaving its position where it was; -1 when it cannot be positioned.
int32_t fileLength(FILE *file);

// Memory streams: replaces the block by one of newLimit + 1 bytes and tells the caller's
// variable its address. False (nothing changed) when the size does not fit or memory is short.
bool growMemoryBlock(StreamRecord &r, int64_t newLimit);

}  // namespace tavio
