#include "tavio/door.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "tavio/stream_record.h"

namespace tavio {

namespace {

// Whole transfers at an offset, on the file's descriptor: the library positions the C stream
// itself before every read or write it makes, so the descriptor's own position and the C
// stream's buffer are never relied on here.
bool preadAll(int fd, uint64_t offset, void *bytes, size_t count) {
  auto *p = static_cast<uint8_t *>(bytes);
  while (count > 0) {
    const ssize_t moved = pread(fd, p, count, static_cast<off_t>(offset));
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) return false;
    p += moved;
    offset += static_cast<uint64_t>(moved);
    count -= static_cast<size_t>(moved);
  }
  return true;
}

// Writes both parts at `offset`, the second after the first.
bool pwritevAll(int fd, int64_t offset, iovec (&parts)[2]) {
  size_t left = parts[0].iov_len + parts[1].iov_len;
  iovec *first = parts;
  int n = 2;
  while (left > 0) {
    const ssize_t moved = pwritev(fd, first, n, static_cast<off_t>(offset));
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) return false;
    left -= static_cast<size_t>(moved);
    offset += moved;
    for (size_t m = static_cast<size_t>(moved); m > 0 && n > 0;) {
      const size_t take = std::min(m, first->iov_len);
      first->iov_base = static_cast<uint8_t *>(first->iov_base) + take;
      first->iov_len -= take;
      m -= take;
      if (first->iov_len == 0) {
        ++first;
        --n;
      }
    }
  }
  return true;
}

Kind kindOfRecord(const StreamRecord &r, bool consultDocMode) {
  switch (tavio::kindOf(r, consultDocMode)) {
    case StreamKind::Memory: return Kind::Memory;
    case StreamKind::File: return r.file == nullptr || isSequentialFile(r) ? Kind::SequentialFile : Kind::File;
    default: return Kind::Procedure;
  }
}

}  // namespace

Kind kindOf(void *stream, bool consultDocMode) { return kindOfRecord(*recordOf(stream), consultDocMode); }

int64_t dataEnd(void *stream, bool consultDocMode) {
  const StreamRecord &r = *recordOf(stream);
  switch (kindOfRecord(r, consultDocMode)) {
    case Kind::Memory: return r.length < 0 ? 0 : int64_t{r.length} + 1;  // length: the last data index
    case Kind::File: return r.length;
    default: return -1;
  }
}

bool readAt(void *stream, uint64_t offset, void *destination, size_t count) {
  const StreamRecord &r = *recordOf(stream);
  if (kindOfRecord(r, false) != Kind::File || offset + count > INT32_MAX) return false;
  const int fd = fileno(r.file);
  if (fd < 0) {
    // A C stream of the host's own making (fopencookie, fmemopen) has no descriptor: it is
    // positioned and read as a C stream, which the library positions before each use anyway.
    const auto at = static_cast<int32_t>(offset);
    return unxSeek(r.file, at, SEEK_SET) == at && std::fread(destination, 1, count, r.file) == count;
  }
  return preadAll(fd, offset, destination, count);
}

bool writeRun(void *stream, const void *source, size_t count) {
  if (count == 0) return true;
  StreamRecord &c = *recordOf(stream);
  const ReadViewRefresh refresh(c);
  const bool fitsInBuffer = c.pos >= 0 && int64_t{c.limit} - c.pos + 1 >= static_cast<int64_t>(count);
  if (kindOfRecord(c, false) != Kind::File || fitsInBuffer || fileno(c.file) < 0) {
    // Runs the buffer takes whole, other streams, and C streams without a descriptor: through
    // tavWrite, in pieces it can count.
    const auto *bytes = static_cast<const uint8_t *>(source);
    for (size_t done = 0; done < count;) {
      const auto piece = static_cast<int32_t>(std::min<size_t>(count - done, 1u << 30));
      if (tavWrite(stream, bytes + done, piece) != piece) return false;
      done += static_cast<size_t>(piece);
    }
    return true;
  }
  // A run the buffer cannot take whole: the bytes the buffer holds before the position go out
  // with the run in one write (no seek, no flush of the buffer alone), which ends at a page
  // boundary; the rest of the run stays in the buffer for the next write. The
  // file then receives whole pages, and the buffer is as tavWrite would leave it.
  const bool appending = c.dirty != 0 && c.pos == c.last + 1;
  const int64_t position = int64_t{c.base} + c.pos;  // taken first: a flush moves base and pos
  if (!appending && FlushTavIO(stream) == -1) return false;
  const int64_t start = appending ? int64_t{c.base} : position;
  const size_t held = appending ? static_cast<size_t>(c.last + 1) : 0;
  const int64_t end = start + static_cast<int64_t>(held + count);
  if (start < 0 || end > INT32_MAX) return false;
  constexpr int64_t kPage = 4096;
  const int64_t cut = std::max(end / kPage * kPage, start + static_cast<int64_t>(held));
  const size_t direct = static_cast<size_t>(cut - start) - held;  // bytes of the run written now
  iovec parts[2] = {{bufferBytes(c), held}, {const_cast<void *>(source), direct}};
  if (std::fflush(c.file) != 0 || !pwritevAll(fileno(c.file), start, parts)) {
    c.error = -1;
    return false;
  }
  // As a flush leaves the record: an empty buffer at the end of what was written.
  const auto written = static_cast<int32_t>(cut);
  c.pos = 0;
  c.last = -1;
  c.limit = kBufferLastIndex;
  c.dirty = 0;
  c.base = written;
  c.next = written;
  if (c.length < written) c.length = written;
  const size_t rest = count - direct;
  return rest == 0 || tavWrite(stream, static_cast<const uint8_t *>(source) + direct, static_cast<int32_t>(rest)) ==
                          static_cast<int32_t>(rest);
}

void *newRecordHandle() { return GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, sizeof(StreamBody)); }

void resetBuffer(void *stream) {
  StreamRecord &r = *recordOf(stream);
  const ReadViewRefresh refresh(r);
  r.pos = 0;
  r.last = -1;
  r.limit = kBufferLastIndex;
  r.base = 0;
  r.next = 0;
}

bool startOwnBuffer(void *stream) {
  StreamRecord &r = *recordOf(stream);
  const ReadViewRefresh refresh(r);
  if (r.next != kMemoryStreamMark) resetBuffer(stream);
  if (r.file == nullptr) return true;
  r.buffer = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, TAV_BUFFER_SIZE);
  return r.buffer != nullptr;
}

void releaseOwnBuffer(void *stream) {
  StreamRecord &r = *recordOf(stream);
  if (r.file != nullptr) {
    GlobalFree(r.buffer);
    r.buffer = nullptr;
  }
  syncReadView(r);
}

int32_t position(void *stream) {
  if (stream == nullptr) return -1;
  const StreamRecord &r = *recordOf(stream);
  return isBuffered(r, true) ? r.base + r.pos : tavSeek(stream, 0, TAV_SEEK_CURRENT);
}

bool failed(void *stream) { return stream != nullptr && recordOf(stream)->error != 0; }

const unsigned char *peekBuffered(void *stream, int32_t count, bool &bigEndian) {
  if (stream == nullptr || count <= 0) return nullptr;
  const StreamRecord &r = *recordOf(stream);
  if (!isBuffered(r, true) || bufferedBytesAhead(r) < count) return nullptr;
  bigEndian = r.byteOrder == TAV_ORDER_BIG_ENDIAN;
  return bufferBytes(r) + r.pos;
}

void passBuffered(void *stream, int32_t count) { recordOf(stream)->pos += count; }

const unsigned char *takeBuffered(void *stream, int32_t count, bool &bigEndian) {
  const unsigned char *bytes = peekBuffered(stream, count, bigEndian);
  if (bytes != nullptr) passBuffered(stream, count);
  return bytes;
}

}  // namespace tavio
