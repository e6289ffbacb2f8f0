// Reading and positioning compound streams (and any record with docMode set). A read walks
// the stream's chain to the sector holding the position, reads that sector's part through the
// record's own buffer, and goes on sector by sector (mini sector by mini sector for streams
// below the cutoff).
#include <algorithm>
#include <new>

#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"
#include "storage/format.h"
#include "storage/internal.h"
#include "storage/record.h"
#include "storage/stream_state.h"

namespace img::storage {

namespace {

// The read state of a stream record (kept in its holder), or null for records that have none.
ReadState *readStateOf(const StreamRecord *r) {
  void *holder = fieldAs<void>(r->streamHolder);
  if (holder == nullptr) return nullptr;
  auto *block = static_cast<StreamHolderBlock *>(GlobalLock(holder));
  if (block->read == nullptr) block->read = new (std::nothrow) ReadState;
  return block->read;
}

// Reads `count` bytes at file offset `offset` of the container into `destination`.
bool readAt(void *record, uint64_t offset, uint8_t *destination, uint32_t count) {
  if (offset > INT32_MAX) return false;
  const auto at = static_cast<int32_t>(offset);
  if (tavSeek(record, at, 0) != at) return false;
  return tavRead(record, destination, static_cast<int32_t>(count)) == static_cast<int32_t>(count);
}

// The read proper; docMode is clear while it runs. Returns the bytes read or -1.
int32_t readChain(void *recordHandle, uint8_t *destination, uint32_t count, ReadState &state) {
  StreamRecord *r = lockRecord(recordHandle);
  const ContainerHeader *header = headerOf(r);
  const uint32_t size = r->docSize;
  if (r->docPos >= size) return 0;
  uint32_t n = std::min(count, size - r->docPos);
  if (n == 0) return 0;
  const uint32_t fatBound = clampBound(fatEntries(header));
  const uint32_t miniBound = clampBound(miniFatEntries(header));
  const uint32_t *fat = fatOf(r);
  const uint32_t *miniFat = miniFatOf(r);
  const bool fatStream = size >= kMiniStreamCutoff;
  if (fatStream ? fat == nullptr : (miniFat == nullptr || fat == nullptr)) return -1;

  if (fatStream) {
    if (!state.stream.isFor(r->startSector, fat, fatBound)) state.stream.reset(r->startSector, fat, fatBound);
  } else {
    if (!state.stream.isFor(r->startSector, miniFat, miniBound)) state.stream.reset(r->startSector, miniFat, miniBound);
    if (!state.miniStream.isFor(r->miniStreamStart, fat, fatBound))
      state.miniStream.reset(r->miniStreamStart, fat, fatBound);
  }

  uint32_t done = 0;
  while (n > 0) {
    r = lockRecord(recordHandle);
    const uint32_t position = r->docPos;
    uint64_t fileOffset;
    uint32_t chunk;
    uint32_t sector;
    if (fatStream) {
      const uint32_t offset = position % kSectorSize;
      if (!state.stream.sectorAt(position / kSectorSize, &sector)) return -1;
      fileOffset = (uint64_t{sector} + 1) * kSectorSize + offset;
      chunk = std::min(kSectorSize - offset, n);
    } else {
      const uint32_t offset = position % kMiniSectorSize;
      if (!state.stream.sectorAt(position / kMiniSectorSize, &sector)) return -1;
      const uint64_t inMiniStream = uint64_t{sector} * kMiniSectorSize + offset;
      uint32_t block;
      if (inMiniStream / kSectorSize > UINT32_MAX ||
          !state.miniStream.sectorAt(static_cast<uint32_t>(inMiniStream / kSectorSize), &block))
        return -1;
      fileOffset = (uint64_t{block} + 1) * kSectorSize + inMiniStream % kSectorSize;
      chunk = std::min(kMiniSectorSize - offset, n);
    }
    // A sector the container does not hold whole ends the read as a failure too.
    if (!readAt(recordHandle, fileOffset, destination + done, chunk)) return -1;
    r = lockRecord(recordHandle);
    r->docPos = position + chunk;
    done += chunk;
    n -= chunk;
  }
  return static_cast<int32_t>(done);
}

}  // namespace

}  // namespace img::storage

using namespace img::storage;

int32_t docRead(void *recordHandle, void *destination, uint32_t count) {
  StreamRecord *r = lockRecord(recordHandle);
  if (static_cast<int32_t>(r->docSize) < 0) return 0;
  // A stream being written keeps its latest bytes in its buffer: reading it is refused.
  if (r->writeBuffer != nullptr || r->header == nullptr) return -1;
  r->docMode = 0;  // the record's own seeks and reads below reach the container
  int32_t result = -1;
  try {
    if (ReadState *kept = readStateOf(r)) {
      result = readChain(recordHandle, static_cast<uint8_t *>(destination), count, *kept);
    } else {
      ReadState once;  // storage records keep no state: each read walks from the chain's start
      result = readChain(recordHandle, static_cast<uint8_t *>(destination), count, once);
    }
  } catch (const std::bad_alloc &) {
    result = -1;  // no memory for the walk's marks
  }
  lockRecord(recordHandle)->docMode = 1;
  return result;
}

int32_t docSeek(void *recordHandle, int32_t offset, int32_t whence) {
  StreamRecord *r = lockRecord(recordHandle);
  const int64_t size = r->docSize;
  int64_t target;
  switch (whence) {
    case 0: target = offset; break;
    case 1: target = int64_t{r->docPos} + offset; break;
    case 2: target = size - offset; break;  // a positive offset counts back from the end
    default: return -1;
  }
  r->docPos = static_cast<uint32_t>(std::clamp<int64_t>(target, 0, size));
  return static_cast<int32_t>(r->docPos);
}
