// Reading, writing, seeking and closing, dispatched on the kind of stream. File and memory
// streams work in their buffer; the other kinds pass each call on.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"
#include "tavio/doc_hooks.h"
#include "tavio/door.h"
#include "tavio/stream_record.h"

using namespace tavio;

namespace {

int32_t bufferedRead(void *stream, StreamRecord &r, unsigned char *dst, int32_t n) {
  int32_t copied = 0;
  while (copied < n) {
    if (r.pos > r.last) {
      const int32_t filled = FillTavIOBuf(stream);
      if (filled == 0) break;
      if (filled < 0) {
        r.error = -1;
        return -1;  // bytes already copied are not reported
      }
      continue;
    }
    const int32_t available = r.last - r.pos + 1;
    const int32_t take = available < n - copied ? available : n - copied;
    std::memcpy(dst + copied, bufferBytes(r) + r.pos, static_cast<size_t>(take));
    r.pos += take;
    copied += take;
  }
  return copied;
}

int32_t bufferedWrite(void *stream, StreamRecord &r, const unsigned char *src, int32_t n) {
  // A seek may have left a memory stream's position past the end of its block; one growth
  // makes room there, as the seek itself would have.
  if (r.next == kMemoryStreamMark && r.pos > r.limit + 1 &&
      !growMemoryBlock(r, int64_t{r.pos} + (r.growBy > 0 ? r.growBy : 0))) {
    r.error = -1;
    return -1;
  }
  int32_t written = 0;
  while (written < n) {
    if (r.pos > r.limit) {
      if (r.error == -1) return 0;
      if (FlushTavIO(stream) == -1) {
        r.error = -1;
        return -1;
      }
      if (r.next != kMemoryStreamMark && r.pos > r.limit) {
        // A file buffer read to its very end has nothing to write back, so the flush left it
        // full: start an empty one at the current position instead of flushing forever.
        r.base += r.pos;
        r.next = r.base;
        r.pos = 0;
        r.last = -1;
      }
      continue;  // memory: same position in the grown block; file: the emptied buffer
    }
    const int32_t room = r.limit - r.pos + 1;
    const int32_t take = room < n - written ? room : n - written;
    std::memcpy(bufferBytes(r) + r.pos, src + written, static_cast<size_t>(take));
    r.pos += take;
    if (r.pos - 1 > r.last) r.last = r.pos - 1;
    r.dirty = 1;
    written += take;
  }
  return n;
}

// A file stream's target among its buffered bytes, or just after them where the next fill
// starts, is reached without I/O: its position, or -1 when the buffer must be refilled.
[[gnu::always_inline]] inline int32_t seekInBuffer(StreamRecord &r, int64_t target) {
  const int64_t end = int64_t{r.base} + r.last + 1;
  const bool filledUpToNext = r.dirty == 0 && end == r.next;
  if (target < r.base || target > end || (target == end && !filledUpToNext)) return -1;
  r.pos = static_cast<int32_t>(target - r.base);
  return static_cast<int32_t>(target);
}

// A file that can be positioned, at a target outside the buffered bytes: the buffer empties
// there and leaves the reading to the next fill, so a seek that nothing reads after (to learn
// the length, or past the data) costs no I/O, and bytes written after it are written back
// alone (a flush writes exactly the bytes from base to last).
int32_t seekWithoutIO(StreamRecord &r, int32_t target) {
  if (const int32_t position = seekInBuffer(r, target); position >= 0) return position;
  r.base = target;
  r.next = target;
  r.pos = 0;
  r.last = -1;
  r.limit = kBufferLastIndex;
  return target;
}

// A writable file that can be positioned: its unwritten bytes go out first (a failure is
// noted, and those bytes are dropped as a fill would drop them), then the buffer empties at
// the target.
int32_t seekForWriting(void *stream, StreamRecord &r, int64_t target) {
  if (r.dirty != 0 && FlushTavIO(stream) == -1) r.error = -1;
  r.dirty = 0;
  r.pos = 0;
  r.last = -1;
  return seekWithoutIO(r, static_cast<int32_t>(target));
}

// Seeking in a file or memory stream's buffer. A target outside a file's buffered bytes
// empties the buffer there without I/O; the file itself is asked only for a seek from the end
// outside a read-only file's noted length, and for any seek of a pipe or terminal.
int32_t bufferedSeek(void *stream, StreamRecord &r, int32_t offset, uint32_t whence) {
  const bool memory = r.next == kMemoryStreamMark;
  if (whence == TAV_SEEK_CURRENT && offset == 0) return r.base + r.pos;
  int64_t target = 0;
  if (whence == TAV_SEEK_END) {
    if (!memory && !isWritable(r) && !isSequentialFile(r)) {
      // A file opened for reading ends at its noted length, the bound its other seeks are
      // checked against: a target among the buffered bytes is found without asking the file.
      const int64_t fromEnd = int64_t{offset} + r.length;
      if (fromEnd >= 0 && fromEnd <= r.length) return seekWithoutIO(r, fromEnd);
    } else if (!memory && !isSequentialFile(r)) {
      // A writable file ends where the file says once its unwritten bytes are in it.
      if (r.dirty != 0 && FlushTavIO(stream) == -1) r.error = -1;
      const int64_t end = fileLength(r.file);
      target = end + offset;
      if (end < 0 || target < 0 || target > INT32_MAX) {
        r.error = -1;
        return -1;
      }
      return seekForWriting(stream, r, target);
    } else if (memory) {
      // The block ends where the data ends; a target before the start or past 2 GiB would
      // put the position outside any block.
      target = int64_t{offset} + r.last + 1;
      if (target < 0 || target > INT32_MAX) {
        r.error = -1;
        return -1;
      }
      r.pos = static_cast<int32_t>(target);
      return r.pos;
    }
  } else if (whence == TAV_SEEK_START || whence == TAV_SEEK_CURRENT) {
    target = whence == TAV_SEEK_START ? int64_t{offset} : int64_t{r.base} + r.pos + offset;
    if (target < 0 || target > INT32_MAX || (!isWritable(r) && target > r.length)) {
      r.error = -1;
      return -1;
    }
    if (memory) {
      if (target >= r.base && target <= int64_t{r.base} + r.last) {
        r.pos = static_cast<int32_t>(target - r.base);  // among the buffered bytes: no I/O
        return static_cast<int32_t>(target);
      }
      if (target > r.limit && !growMemoryBlock(r, target + r.growBy)) return -1;
      r.pos = static_cast<int32_t>(target);
      return r.pos;
    }
    if (const int32_t position = seekInBuffer(r, target); position >= 0) return position;
    if (!isWritable(r) && !isSequentialFile(r)) return seekWithoutIO(r, static_cast<int32_t>(target));
    if (!isSequentialFile(r)) return seekForWriting(stream, r, target);
  } else {
    r.error = -1;
    return -1;
  }
  if (r.dirty != 0 && FlushTavIO(stream) == -1) r.error = -1;
  const int32_t position = whence == TAV_SEEK_END ? unxSeek(r.file, offset, SEEK_END)
                                              : unxSeek(r.file, static_cast<int32_t>(target), SEEK_SET);
  if (position < 0) {
    r.error = -1;
    return -1;
  }
  r.next = position;
  if (FillTavIOBuf(stream) == -1) {
    r.error = -1;
    return -1;
  }
  return position;
}

}  // namespace

namespace {

// tavRead's full path; `consultDocMode` false reads a record with docMode set as its own file
// or memory block.
int32_t readByKind(void *stream, void *destination, int32_t count, bool consultDocMode) {
  if (stream == nullptr) return 0;
  if (count < 0) return -1;
  StreamRecord &r = *recordOf(stream);
  switch (kindOf(r, consultDocMode)) {
    case StreamKind::Callback:
      return static_cast<int32_t>(r.callback(r.hostStream, TAV_OP_READ, destination, static_cast<uint32_t>(count)));
    case StreamKind::HostObject: {
      HostStreamObject *object = hostObject(r);
      uint32_t got = 0;
      if (object->read(object, destination, count, &got) == TAV_HOST_READ_END) return 0;
      return static_cast<int32_t>(got);
    }
    case StreamKind::Document:
      return docRead(stream, destination, static_cast<uint32_t>(count));
    case StreamKind::Memory:
    case StreamKind::File:
      break;
  }
  if (count == 0) return 0;
  const int32_t got = bufferedRead(stream, r, static_cast<unsigned char *>(destination), count);
  syncReadView(r);  // the reads after this one take the buffered bytes at once
  return got;
}

// tavSeek, with docMode consulted or not as for readByKind.
int32_t seekByKind(void *stream, int32_t offset, uint32_t whence, bool consultDocMode) {
  if (stream == nullptr) return -1;
  StreamRecord &r = *recordOf(stream);
  switch (kindOf(r, consultDocMode)) {
    case StreamKind::Callback: {
      int32_t cell = offset;
      return static_cast<int32_t>(r.callback(r.hostStream, TAV_OP_SEEK, &cell, whence));
    }
    case StreamKind::HostObject: {
      HostStreamObject *object = hostObject(r);
      object->seek(object, whence & 0xFFFFu, offset);
      uint32_t position = 0;
      object->tell(object, &position);
      return static_cast<int32_t>(position);
    }
    case StreamKind::Document:
      return docSeek(stream, offset, static_cast<int32_t>(whence));
    case StreamKind::Memory:
    case StreamKind::File:
      break;
  }
  const ReadViewRefresh refresh(r);
  return bufferedSeek(stream, r, offset, whence);
}

}  // namespace

// Kept out of line: inlined into tavRead, its frame would be set up on every call, the
// one-byte reads served from the buffer included.
[[gnu::noinline]] int32_t tavio::readThroughKind(void *stream, void *destination, int32_t count) {
  return readByKind(stream, destination, count, true);
}

int32_t tavio::readData(void *stream, void *destination, int32_t count) {
  return readByKind(stream, destination, count, false);
}

int32_t tavio::seekData(void *stream, int32_t offset, uint32_t whence) { return seekByKind(stream, offset, whence, false); }

int32_t tavio::writeThroughKind(void *stream, const void *source, int32_t count) {
  if (stream == nullptr) return 0;
  StreamRecord &r = *recordOf(stream);
  switch (kindOf(r, false)) {
    case StreamKind::Callback:
      return static_cast<int32_t>(
          r.callback(r.hostStream, TAV_OP_WRITE, const_cast<void *>(source), static_cast<uint32_t>(count)));
    case StreamKind::HostObject: {
      HostStreamObject *object = hostObject(r);
      uint32_t written = 0;
      object->write(object, source, count, &written);
      object->seek(object, TAV_SEEK_END, 0);
      uint32_t end = 0;
      object->tell(object, &end);
      r.length = static_cast<int32_t>(end);
      return static_cast<int32_t>(written);
    }
    case StreamKind::Document:  // not consulted for writing
    case StreamKind::Memory:
    case StreamKind::File:
      break;
  }
  if (count <= 0) return 0;
  const ReadViewRefresh refresh(r);
  return bufferedWrite(stream, r, static_cast<const unsigned char *>(source), count);
}

extern "C" {

// Placed at the start of a cache line: the one-byte path then lies in one line, and its speed
// no longer depends on where the linker happens to put it (measured: up to a tenth apart).
[[gnu::aligned(64)]] int32_t tavRead(void *stream, void *destination, int32_t count) {
  return readBytes(stream, destination, count);
}

int32_t tavWrite(void *stream, const void *source, int32_t count) { return writeBytes(stream, source, count); }

int32_t tavSeek(void *stream, int32_t offset, uint32_t whence) { return seekByKind(stream, offset, whence, true); }

int32_t tavClose(void *stream) {
  if (stream == nullptr) return -1;
  StreamRecord &r = *recordOf(stream);
  int32_t result = 0;
  switch (kindOf(r, false)) {
    case StreamKind::Callback:
      r.callback(r.hostStream, TAV_OP_CLOSE, nullptr, 0);
      break;
    case StreamKind::HostObject: {
      HostStreamObject *object = hostObject(r);
      object->close(object);
      break;
    }
    case StreamKind::Memory:
      if (isWritable(r)) {
        static const unsigned char marker = TAV_MEMORY_END_MARKER;
        const bool placed = tavSeek(stream, 0, TAV_SEEK_END) >= 0 && tavWrite(stream, &marker, 1) == 1;
        result = placed ? 0 : -1;
      }
      break;  // the block is the caller's
    case StreamKind::Document:
    case StreamKind::File: {
      const bool flushed = FlushTavIO(stream) != -1;
      if (r.handedIn == 0 && r.file != nullptr) result = std::fclose(r.file);
      if (!flushed) result = -1;
      GlobalFree(r.buffer);
      break;
    }
  }
  GlobalFree(stream);
  return result;
}

int32_t tavCheckBuf(void *stream, int32_t n) {
  if (stream == nullptr) return 0;
  return n <= recordOf(stream)->length ? n : 0;
}

}  // extern "C"
