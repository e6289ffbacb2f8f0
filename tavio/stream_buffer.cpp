// The buffer of file and memory streams: filling it from the file, writing it back, growing
// a memory block, and positioning the C stream underneath.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"
#include "tavio/stream_record.h"

namespace tavio {

int32_t fileLength(FILE *file) {
  // A regular file tells its size without moving: one call instead of three seeks, which
  // would also throw away what the C stream holds. Pending output goes to the file first.
  struct stat info {};
  if (std::fflush(file) == 0 && fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode))
    return info.st_size > INT32_MAX ? -1 : static_cast<int32_t>(info.st_size);
  const int32_t noted = unxSeek(file, 0, SEEK_CUR);
  const int32_t end = unxSeek(file, 0, SEEK_END);
  unxSeek(file, noted, SEEK_SET);
  return end;
}

bool growMemoryBlock(StreamRecord &r, int64_t newLimit) {
  // The limit is an i32 index: a block that would outgrow it is refused, never wrapped.
  if (newLimit < 0 || newLimit >= INT32_MAX) return false;
  const ReadViewRefresh refresh(r);  // the old block is gone once the new one is in place
  void *grown = GlobalReAlloc(r.buffer, static_cast<uint32_t>(newLimit + 1), 0);
  if (grown == nullptr) return false;
  r.buffer = grown;
  *r.bufferAddress = GlobalLock(grown);
  r.limit = static_cast<int32_t>(newLimit);
  r.dirty = 0;
  return true;
}

}  // namespace tavio

using namespace tavio;

namespace {

// A file the library opened by name itself is read at the offset it asks for, in one call
// instead of a seek and a read: nothing else reads that descriptor by its position, and every
// other use of the file positions it first.
bool readsAtOffset(const StreamRecord &r) {
  return r.namedFile != 0 && r.handedIn == 0 && r.file != stdin && r.file != stdout && !isSequentialFile(r) &&
         fileno(r.file) >= 0;
}

// Up to `wanted` bytes at `offset`, fewer only at the end of the file; -1 on failure.
int64_t readAtOffset(int fd, unsigned char *to, size_t wanted, int64_t offset) {
  size_t got = 0;
  while (got < wanted) {
    const ssize_t moved = pread(fd, to + got, wanted - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0) return -1;
    if (moved == 0) break;
    got += static_cast<size_t>(moved);
  }
  return static_cast<int64_t>(got);
}

}  // namespace

// tavSeek hands its origin to the C library for files.
static_assert(TAV_SEEK_START == SEEK_SET && TAV_SEEK_CURRENT == SEEK_CUR && TAV_SEEK_END == SEEK_END);

extern "C" {

int32_t unxSeek(FILE *file, int32_t offset, uint32_t whence) {
  if (file == nullptr) return -1;
  if (fseeko64(file, offset, static_cast<int>(whence)) != 0) return -1;
  if (whence == SEEK_SET) return offset;  // where a successful absolute seek lands
  const int64_t position = ftello64(file);
  // Offsets are 32-bit: a position past 2 GiB cannot be told and counts as a failure.
  return position < 0 || position > INT32_MAX ? -1 : static_cast<int32_t>(position);
}

int32_t FillTavIOBuf(void *stream) {
  if (stream == nullptr) return -1;
  StreamRecord &r = *recordOf(stream);
  if (r.next == kMemoryStreamMark) return 0;  // a memory block's end of data is `last`
  const ReadViewRefresh refresh(r);
  if (r.file == nullptr || r.buffer == nullptr) return -1;
  if (r.dirty != 0 && FlushTavIO(stream) == -1) r.error = -1;  // the unwritten bytes are lost
  const int32_t from = r.next;
  const bool atOffset = readsAtOffset(r);
  if (from < 0 || (!atOffset && !isSequentialFile(r) && unxSeek(r.file, from, SEEK_SET) < 0)) {
    r.error = -1;
    return -1;
  }
  // The stream ends where its 32-bit offsets end.
  const int64_t room = int64_t{INT32_MAX} - from;
  size_t wanted = room < TAV_BUFFER_SIZE ? static_cast<size_t>(room) : size_t{TAV_BUFFER_SIZE};
  // The rest of a file shorter than the buffer is asked for exactly, so the read ends
  // without a further call that only finds the end. At or past the noted length the full
  // buffer is asked for: whatever the file has gained since is read, not lost.
  if (const int64_t rest = int64_t{r.length} - from; rest > 0 && static_cast<uint64_t>(rest) < wanted)
    wanted = static_cast<size_t>(rest);
  int64_t got;
  if (atOffset) {
    got = readAtOffset(fileno(r.file), bufferBytes(r), wanted, from);
  } else {
    got = static_cast<int64_t>(std::fread(bufferBytes(r), 1, wanted, r.file));
    if (static_cast<size_t>(got) < wanted && std::ferror(r.file)) {
      std::clearerr(r.file);
      got = -1;
    }
  }
  if (got < 0) {
    r.error = -1;
    return -1;
  }
  const auto count = static_cast<int32_t>(got);
  r.pos = 0;
  r.limit = kBufferLastIndex;
  r.last = count - 1;
  r.base = from;
  r.next = from + count;
  return count;
}

int32_t FlushTavIO(void *stream) {
  if (stream == nullptr) return -1;
  StreamRecord &r = *recordOf(stream);
  const ReadViewRefresh refresh(r);
  if (r.next == kMemoryStreamMark) {
    // Without an increment the block cannot grow: the write fails instead of looping.
    if (r.growBy <= 0) return -1;
    return growMemoryBlock(r, int64_t{r.limit} + r.growBy) ? 1 : -1;
  }
  if (r.dirty == 0) return 0;
  if (r.file == nullptr || r.buffer == nullptr) return -1;
  const bool sequential = isSequentialFile(r);
  const int64_t pending = int64_t{r.last} + 1;
  if (int64_t{r.base} + pending > INT32_MAX || (!sequential && unxSeek(r.file, r.base, SEEK_SET) < 0)) {
    r.error = -1;
    return -1;
  }
  const size_t written = std::fwrite(bufferBytes(r), 1, static_cast<size_t>(pending), r.file);
  int32_t result;
  if (static_cast<int64_t>(written) < pending) {
    r.error = -1;
    result = -1;
  } else {
    r.pos = 0;
    r.last = -1;
    r.limit = kBufferLastIndex;
    r.dirty = 0;
    r.base += static_cast<int32_t>(written);
    r.next = r.base;
    result = static_cast<int32_t>(written);
  }
  if (sequential) {
    if (std::fflush(r.file) != 0) r.error = -1;  // keeps the order with other writers of a pipe
  } else {
    r.length = fileLength(r.file);
  }
  return result;
}

}  // extern "C"
