// Reading and positioning compound streams (and any record with docMode set). A read walks
// the stream's chain to the sector holding the position, reads that sector's part through the
// record's own buffer, and goes on sector by sector (mini sector by mini sector for streams
// below the cutoff).
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "im_gem2/platform.h"
#include "im_gem2/tavio.h"
#include "storage/format.h"
#include "storage/internal.h"
#include "storage/record.h"
#include "storage/stream_state.h"
#include "tavio/door.h"

namespace img::storage {

namespace {

// The read state of a stream record (kept in its holder), or null for records that have none.
ReadState *readStateOf(const StreamRecord *r) {
  if (!r->isDocStream) return nullptr;  // a storage's streamHolder keeps its index of children
  void *holder = fieldAs<void>(r->streamHolder);
  if (holder == nullptr) return nullptr;
  auto *block = static_cast<StreamHolderBlock *>(GlobalLock(holder));
  if (block->read == nullptr) block->read = new (std::nothrow) ReadState;
  return block->read;
}

// Reads `count` bytes at file offset `offset` of the container into `destination`, through
// the record's own buffer.
bool readAt(void *record, uint64_t offset, uint8_t *destination, uint32_t count) {
  if (offset > INT32_MAX) return false;
  const auto at = static_cast<int32_t>(offset);
  if (tavio::seekData(record, at, TAV_SEEK_START) != at) return false;
  return tavio::readData(record, destination, static_cast<int32_t>(count)) == static_cast<int32_t>(count);
}

constexpr uint32_t kAheadSectors = 128;   // read-ahead for small calls: 64 KB
constexpr uint32_t kMaxRunSectors = 2048;  // one direct read moves at most 1 MB
// Calls of the read-ahead's size or more read straight into place; smaller ones are served
// from the read-ahead, which costs one file read per 64 KB instead of one per call.
constexpr uint32_t kDirectReadBytes = kAheadSectors * kSectorSize;

// The sector at chain position `index`, from the last run found or through the walker.
bool streamSector(ReadState &state, uint32_t index, uint32_t *sector) {
  if (index >= state.runIndex && index - state.runIndex < state.runLength) {
    *sector = state.runSector + (index - state.runIndex);
    return true;
  }
  return state.stream.sectorAt(index, sector);
}

// The length of the run of consecutive sectors from chain position `index` (sector `first`),
// at most `limit` sectors; remembered for the lookups that follow.
uint32_t findRun(ReadState &state, uint32_t index, uint32_t first, uint32_t limit) {
  uint32_t length = 1;
  for (uint32_t next; length < limit && streamSector(state, index + length, &next) && next == first + length;) ++length;
  state.runIndex = index;
  state.runSector = first;
  state.runLength = length;
  return length;
}

// Reads a FAT stream's bytes through the record's file: calls of 64 KB or more straight into
// place a run of consecutive sectors at a time, smaller calls from a 64 KB read-ahead.
int32_t readFatStreamDirect(void *recordHandle, StreamRecord *r, uint8_t *destination, uint32_t n, ReadState &state) {
  const uint32_t streamSectors = static_cast<uint32_t>((uint64_t{r->docSize} + kSectorSize - 1) / kSectorSize);
  uint32_t done = 0;
  while (n > 0) {
    const uint32_t index = r->docPos / kSectorSize;
    const uint32_t offset = r->docPos % kSectorSize;
    uint32_t sector;
    if (!streamSector(state, index, &sector)) return -1;
    const uint64_t fileOffset = (uint64_t{sector} + 1) * kSectorSize + offset;
    uint32_t chunk = std::min(kSectorSize - offset, n);
    if (!state.ahead.empty() && fileOffset >= state.aheadOffset &&
        fileOffset + chunk <= state.aheadOffset + state.ahead.size()) {
      std::memcpy(destination + done, state.ahead.data() + (fileOffset - state.aheadOffset), chunk);
    } else if (offset == 0 && n >= kDirectReadBytes) {
      const uint32_t wanted = std::min<uint32_t>((n + kSectorSize - 1) / kSectorSize, kMaxRunSectors);
      const uint32_t run = findRun(state, index, sector, wanted);
      chunk = std::min(run * kSectorSize, n);
      if (!tavio::readAt(recordHandle, fileOffset, destination + done, chunk)) return -1;
    } else {
      const uint32_t run = findRun(state, index, sector, std::min(kAheadSectors, streamSectors - index));
      const uint64_t runStart = (uint64_t{sector} + 1) * kSectorSize;
      state.ahead.resize(size_t{run} * kSectorSize);
      if (!tavio::readAt(recordHandle, runStart, state.ahead.data(), state.ahead.size())) {
        // The container ends inside the run: read just what this call needs.
        state.ahead.clear();
        if (!tavio::readAt(recordHandle, fileOffset, destination + done, chunk)) return -1;
      } else {
        state.aheadOffset = runStart;
        std::memcpy(destination + done, state.ahead.data() + offset, chunk);
      }
    }
    r->docPos += chunk;
    done += chunk;
    n -= chunk;
  }
  return static_cast<int32_t>(done);
}

// The mini stream's sectors in chain order, found at the first call for the container: the
// chain is followed inside the FAT and ends where it loops. Short of memory it throws
// std::bad_alloc, which docRead turns into a failed read.
const std::vector<uint32_t> *miniStreamSectors(const StreamRecord *r, const uint32_t *fat, uint32_t fatBound) {
  ReadHeaderBlock *block = readHeaderOf(r);
  if (block->miniStreamSectors == nullptr) {
    auto sectors = std::make_unique<std::vector<uint32_t>>();
    ChainWalker walk;
    walk.reset(r->miniStreamStart, fat, fatBound);
    for (uint32_t sector; walk.sectorAt(static_cast<uint32_t>(sectors->size()), &sector);) sectors->push_back(sector);
    block->miniStreamSectors = sectors.release();
  }
  return block->miniStreamSectors;
}

// The read proper. Returns the bytes read or -1.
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
    if (!state.stream.isFor(r->startSector, fat, fatBound)) {
      state.stream.reset(r->startSector, fat, fatBound);
      state.runLength = 0;
      state.ahead.clear();
    }
    if (tavio::kindOf(recordHandle, false) == tavio::Kind::File)
      return readFatStreamDirect(recordHandle, r, destination, n, state);
  } else {
    if (!state.stream.isFor(r->startSector, miniFat, miniBound)) state.stream.reset(r->startSector, miniFat, miniBound);
  }
  // Records of a container being written have no read header block: their reads stop here.
  const std::vector<uint32_t> *miniSectors =
      fatStream || isBeingWritten(r) ? nullptr : miniStreamSectors(r, fat, fatBound);
  if (!fatStream && miniSectors == nullptr) return -1;

  // Sector by sector (mini sector by mini sector) through the stream library.
  uint32_t done = 0;
  while (n > 0) {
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
      if (inMiniStream / kSectorSize >= miniSectors->size()) return -1;
      const uint32_t block = (*miniSectors)[inMiniStream / kSectorSize];
      fileOffset = (uint64_t{block} + 1) * kSectorSize + inMiniStream % kSectorSize;
      chunk = std::min(kMiniSectorSize - offset, n);
    }
    // A sector the container does not hold whole ends the read as a failure too.
    if (!readAt(recordHandle, fileOffset, destination + done, chunk)) return -1;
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
  // A size of 2 GiB or more is damage: the positions of the format's streams stay below it.
  if (static_cast<int32_t>(r->docSize) < 0) return -1;
  // A stream being written keeps its latest bytes in its buffer: reading it is refused.
  if (r->writeBuffer != nullptr || r->header == nullptr) return -1;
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
  return result;
}

int32_t docSeek(void *recordHandle, int32_t offset, int32_t whence) {
  StreamRecord *r = lockRecord(recordHandle);
  if (static_cast<int32_t>(r->docSize) < 0) return -1;  // a damaged size, as docRead refuses it
  const int64_t size = r->docSize;
  int64_t target;
  switch (whence) {
    case TAV_SEEK_START: target = offset; break;
    case TAV_SEEK_CURRENT: target = int64_t{r->docPos} + offset; break;
    case TAV_SEEK_END: target = size - offset; break;  // a positive offset counts back from the end
    default: return -1;
  }
  r->docPos = static_cast<uint32_t>(std::clamp<int64_t>(target, 0, size));
  return static_cast<int32_t>(r->docPos);
}
