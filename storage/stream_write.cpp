// Writing compound streams: bytes collect in the stream's 4096-byte buffer and are placed at
// the container's end, in FAT sectors when the buffer fills and at close, or in the mini
// stream at close when the stream stayed below the cutoff. Bytes already placed are changed
// in place.
#include <algorithm>
#include <cstring>

#include "im_gem2/tavio.h"
#include "tavio/door.h"
#include "storage/format.h"
#include "storage/internal.h"
#include "storage/record.h"
#include "storage/stream_state.h"

namespace img::storage {

namespace {

// The size of a written stream's buffer, in the type its positions use.
constexpr int32_t kBufferBytes = static_cast<int32_t>(kWriteBufferSize);

WriteBufferBlock *writeBlockOf(const StreamRecord *r) {
  void *handle = fieldAs<void>(r->writeBuffer);
  return handle == nullptr ? nullptr : static_cast<WriteBufferBlock *>(GlobalLock(handle));
}

DirEntry &entryOf(const StreamRecord *r) { return directoryOf(r)[r->entryIndex]; }

// The bytes written into the buffer since the last placement.
int32_t bufferExtent(const WriteBufferBlock *block) { return std::max(block->pos, block->last); }

bool seekTo(void *container, uint64_t offset) {
  if (offset > INT32_MAX) return false;
  return tavSeek(container, static_cast<int32_t>(offset), TAV_SEEK_START) == static_cast<int32_t>(offset);
}

// The sector at chain position `index` of a chain this layer built (it ends in the
// end-of-chain mark and never loops); the cursor makes front-to-back rewrites linear.
bool placedSector(const StreamRecord *r, WriteBufferBlock *block, uint32_t index, uint32_t *sector) {
  if (index >= block->length) return false;
  const uint32_t *fat = fatOf(r);
  if (block->cursorIndex > index || block->cursorIndex == 0) {
    block->cursorIndex = 0;
    block->cursorSector = r->startSector;
  }
  while (block->cursorIndex < index) {
    block->cursorSector = fat[block->cursorSector];
    ++block->cursorIndex;
  }
  *sector = block->cursorSector;
  return true;
}

// Extends the MiniFAT by one sector of free entries.
bool growMiniFat(ContainerHeader *header, void *holder) {
  const uint64_t entries = miniFatEntries(header);
  if (!reserveHeld(holder, (uint64_t{header->miniFatSectorCount} + 1) * kTableSectorBytes)) return false;
  uint32_t *miniFat = heldArray<uint32_t>(holder);
  std::fill(miniFat + entries, miniFat + entries + kEntriesPerTableSector, kFreeSector);
  header->miniFatSectorCount += 1;
  return true;
}

// Appends a zero-filled sector at the container's position (its end) and returns its number,
// after making room for it in the FAT; -1 on failure.
int64_t appendZeroSector(void *container, ContainerHeader *header, void *fatHolder) {
  const int64_t s = containerSector(container);
  if (s < 0 || !docCoverFatEntry(header, fatHolder, static_cast<uint32_t>(s))) return -1;
  static const uint8_t zeros[kSectorSize] = {};
  if (tavWrite(container, zeros, kSectorSize) != static_cast<int32_t>(kSectorSize)) return -1;
  return s;
}

// The first free mini sector. Mini sectors are taken in order and never freed, so it is the
// count in use, which the mini stream's size gives; the scan only confirms it.
uint64_t firstFreeMiniSector(const uint32_t *miniFat, uint64_t entries, uint32_t miniStreamSize) {
  const uint64_t hint = miniStreamSize / kMiniSectorSize;
  if (hint <= entries && (hint == 0 || miniFat[hint - 1] != kFreeSector) &&
      (hint == entries || miniFat[hint] == kFreeSector))
    return hint;
  uint64_t m = 0;
  while (m < entries && miniFat[m] != kFreeSector) ++m;
  return m;
}

// Places `sectors` sectors of `bytes` at the container's end as the stream's next sectors and
// links them into its chain; the bytes placed (all of them, or 0 when the write failed).
int32_t placeSectors(void *recordHandle, WriteBufferBlock *block, const uint8_t *bytes, uint32_t sectors) {
  if (sectors == 0) return 0;
  StreamRecord *r = lockRecord(recordHandle);
  void *container = fieldAs<void>(r->container);
  ContainerHeader *header = headerOf(r);
  void *fatHolder = fieldAs<void>(r->fatTable);
  const int64_t first = containerSector(container);  // always the container's end
  if (first < 0 || first + sectors - 1 > INT32_MAX / kSectorSize ||
      !docCoverFatEntry(header, fatHolder, static_cast<uint32_t>(first + sectors - 1)))
    return 0;
  if (!tavio::writeRun(container, bytes, size_t{sectors} * kSectorSize)) return 0;
  uint32_t *fat = fatOf(r);
  DirEntry &entry = entryOf(r);
  for (uint32_t j = 0; j < sectors; ++j) {
    const auto sector = static_cast<uint32_t>(first + j);
    if (entry.startSector == kFreeSector) {
      entry.startSector = sector;
      r->startSector = sector;
    } else {
      // The chain's tail is remembered, so appending costs no walk; base becomes 512 times the
      // chain's length before this sector, as a walk from the start would count it.
      block->base = static_cast<int32_t>(kSectorSize * block->length);
      fat[block->tail] = sector;
    }
    fat[sector] = kEndOfChain;
    block->tail = sector;
    block->length += 1;
  }
  return static_cast<int32_t>(sectors * kSectorSize);
}

}  // namespace

int64_t containerSector(void *container) {
  const int32_t position = tavSeek(container, 0, TAV_SEEK_CURRENT);
  if (position < static_cast<int32_t>(kSectorSize)) return -1;
  return position / static_cast<int32_t>(kSectorSize) - 1;
}

bool flushContainer(void *container) {
  if (tavio::kindOf(container, false) == tavio::Kind::Memory) return true;
  return FlushTavIO(container) != -1;
}

int32_t docWrite(void *recordHandle, const void *source, int32_t count) {
  StreamRecord *r = lockRecord(recordHandle);
  WriteBufferBlock *block = writeBlockOf(r);
  // A stream opened for reading has no write buffer: nothing is written.
  if (count <= 0 || block == nullptr) return 0;
  const auto *src = static_cast<const uint8_t *>(source);
  void *container = fieldAs<void>(r->container);
  // Positions stay below 2 GiB, as the container's positions do.
  uint32_t n = static_cast<uint32_t>(std::min<int64_t>(count, int64_t{INT32_MAX} - r->docPos));
  uint32_t done = 0;
  while (n > 0) {
    uint32_t chunk;
    if (static_cast<int32_t>(r->docPos) < block->base) {
      // The position lies in bytes already placed: change them in the container.
      uint32_t sector;
      if (!placedSector(r, block, r->docPos / kSectorSize, &sector)) break;
      const uint32_t offset = r->docPos % kSectorSize;
      chunk = std::min(kSectorSize - offset, n);
      const int32_t noted = tavSeek(container, 0, TAV_SEEK_CURRENT);
      flushContainer(container);
      if (seekTo(container, (uint64_t{sector} + 1) * kSectorSize + offset)) tavWrite(container, src + done, static_cast<int32_t>(chunk));
      flushContainer(container);
      tavSeek(container, noted, TAV_SEEK_START);
      r->docPos += chunk;
    } else if (block->pos <= 0 && block->last <= 0 && static_cast<int32_t>(r->docPos) == block->base && n >= uint32_t(kBufferBytes)) {
      // Whole buffers' worth of bytes with the buffer empty: placed straight from the source,
      // with the sectors, the chain and the state that filling the buffer each time would give.
      chunk = n / static_cast<uint32_t>(kBufferBytes) * static_cast<uint32_t>(kBufferBytes);
      if (placeSectors(recordHandle, block, src + done, chunk / kSectorSize) != static_cast<int32_t>(chunk)) return 0;
      block->base = static_cast<int32_t>(kSectorSize * block->length);
      block->last = 0;
      block->pos = 0;
      r->docPos += chunk;
    } else {
      const int32_t i = static_cast<int32_t>(r->docPos) - block->base;
      if (i < 0 || i >= kBufferBytes) break;  // only after a failed placement: the buffer is not free
      block->pos = i;
      chunk = std::min<uint32_t>(n, static_cast<uint32_t>(kBufferBytes - i));
      std::memcpy(block->buffer + i, src + done, chunk);
      r->docPos += chunk;
      block->pos = i + static_cast<int32_t>(chunk);
      if (block->pos >= kBufferBytes) {
        const int32_t placed = tavDocWriteToFAT(recordHandle);
        if (placed != kBufferBytes) return 0;
      }
    }
    DirEntry &entry = entryOf(r);
    entry.streamSize = static_cast<uint32_t>(std::max(static_cast<int32_t>(entry.streamSize), static_cast<int32_t>(r->docPos)));
    block->last = std::max(block->last, block->pos);
    r->docSize = static_cast<uint32_t>(std::max(static_cast<int32_t>(r->docSize), static_cast<int32_t>(r->docPos)));
    done += chunk;
    n -= chunk;
  }
  return static_cast<int32_t>(done);
}

int32_t tavDocWriteToFAT(void *recordHandle) {
  StreamRecord *r = lockRecord(recordHandle);
  WriteBufferBlock *block = writeBlockOf(r);
  if (block == nullptr) return 0;
  const int32_t extent = bufferExtent(block);
  const uint32_t sectors = extent > 0 ? (static_cast<uint32_t>(extent) + kSectorSize - 1) / kSectorSize : 0;
  // The last sector of a placement is padded with the buffer's zero bytes.
  const int32_t placed = placeSectors(recordHandle, block, block->buffer, sectors);
  if (placed != static_cast<int32_t>(sectors * kSectorSize)) return placed;
  std::memset(block->buffer, 0, static_cast<size_t>(kBufferBytes));
  block->base += static_cast<int32_t>(kSectorSize);
  block->last = 0;
  block->pos = 0;
  return placed;
}

int32_t tavDocWriteToMiniFAT(void *recordHandle) {
  StreamRecord *r = lockRecord(recordHandle);
  WriteBufferBlock *block = writeBlockOf(r);
  if (block == nullptr) return 0;
  void *container = fieldAs<void>(r->container);
  ContainerHeader *header = headerOf(r);
  void *fatHolder = fieldAs<void>(r->fatTable);
  void *miniFatHolder = fieldAs<void>(r->miniFatTable);
  const int32_t extent = bufferExtent(block);
  if (extent <= 0) return 0;  // an empty stream takes no mini sector, nor a mini stream
  // The mini stream is the data of the root, the container's first directory entry.
  auto root = [&]() -> DirEntry & { return directoryOf(r)[0]; };

  // 1. The first mini sector to fill (m) and the mini stream's sector holding it (c, at chain
  // position cIndex).
  uint64_t m;
  uint32_t c;
  uint32_t cIndex = 0;
  WriteSharedBlock *shared = writeSharedOf(r);
  auto markMiniChain = [&] {
    shared->miniChainStart = root().startSector;
    shared->miniChainIndex = cIndex;
    shared->miniChainSector = c;
  };
  if (root().startSector == kFreeSector) {
    const int32_t p = tavSeek(container, 0, TAV_SEEK_CURRENT);
    const int64_t s = appendZeroSector(container, header, fatHolder);
    if (s < 0) return 0;
    root().startSector = static_cast<uint32_t>(s);
    fatOf(r)[s] = kEndOfChain;
    flushContainer(container);
    tavSeek(container, p, TAV_SEEK_START);
    c = static_cast<uint32_t>(s);
    m = 0;
  } else {
    if (miniFatEntries(header) == 0 && !growMiniFat(header, miniFatHolder)) return 0;
    m = firstFreeMiniSector(heldArray<uint32_t>(miniFatHolder), miniFatEntries(header), root().streamSize);
    if (m >= miniFatEntries(header) && !growMiniFat(header, miniFatHolder)) return 0;
    // The mini stream's sector at chain position m / 8, or a new one appended to the chain.
    const uint64_t k = m / kMiniSectorsPerSector;
    const uint32_t *fat = fatOf(r);
    const uint64_t fatBound = fatEntries(header);
    c = root().startSector;
    uint64_t at = 0;
    if (shared->miniChainStart == c && shared->miniChainIndex <= k) {
      at = shared->miniChainIndex;  // walked before: on from there
      c = shared->miniChainSector;
    }
    // A chain this layer built: it ends within the FAT, so at most fatBound steps.
    while (at < k && at < fatBound && fat[c] < fatBound) {
      c = fat[c];
      ++at;
    }
    if (at < k) {
      const int64_t s = appendZeroSector(container, header, fatHolder);
      if (s < 0) return 0;
      uint32_t *grown = fatOf(r);
      grown[c] = static_cast<uint32_t>(s);
      grown[s] = kEndOfChain;
      c = static_cast<uint32_t>(s);
      ++at;
    }
    cIndex = static_cast<uint32_t>(at);
  }
  markMiniChain();
  flushContainer(container);
  if (!seekTo(container, (uint64_t{c} + 1) * kSectorSize + (m % kMiniSectorsPerSector) * kMiniSectorSize)) return 0;

  // 2. The buffer, one mini sector at a time.
  int32_t written = 0;
  uint32_t previous = kNoEntry;  // the stream's last mini sector so far
  while (extent > written) {
    int64_t s = containerSector(container);
    if (s < 0 || !docCoverFatEntry(header, fatHolder, static_cast<uint32_t>(s))) return written;
    uint32_t *fat = fatOf(r);
    if (fat[s] == kFreeSector) {
      // The position moved into a sector nobody uses, at the container's end.
      fat[c] = static_cast<uint32_t>(s);
      fat[s] = kEndOfChain;
      c = static_cast<uint32_t>(s);
      ++cIndex;
      markMiniChain();
    } else if (s != c) {
      // The next sector of the file belongs to other data: continue at the container's end.
      const int32_t end = tavSeek(container, 0, TAV_SEEK_END);
      const int64_t e = end < static_cast<int32_t>(kSectorSize) ? -1 : end / static_cast<int32_t>(kSectorSize) - 1;
      if (e < 0 || !docCoverFatEntry(header, fatHolder, static_cast<uint32_t>(e))) return written;
      fat = fatOf(r);
      fat[c] = static_cast<uint32_t>(e);
      fat[e] = kEndOfChain;
      c = static_cast<uint32_t>(e);
      ++cIndex;
      markMiniChain();
    }
    if (m >= miniFatEntries(header) && !growMiniFat(header, miniFatHolder)) return written;
    if (tavWrite(container, block->buffer + written, kMiniSectorSize) != static_cast<int32_t>(kMiniSectorSize))
      return written;
    uint32_t *miniFat = heldArray<uint32_t>(miniFatHolder);
    DirEntry &entry = entryOf(r);
    if (entry.startSector == kFreeSector) {
      entry.startSector = static_cast<uint32_t>(m);
      r->startSector = static_cast<uint32_t>(m);
    } else {
      // Mini sectors of one stream are placed by this one call: its tail is the previous one.
      miniFat[previous == kNoEntry ? tavGetEndSect(r->startSector, miniFat) : previous] = static_cast<uint32_t>(m);
    }
    miniFat[m] = kEndOfChain;
    previous = static_cast<uint32_t>(m);
    written += static_cast<int32_t>(kMiniSectorSize);
    root().streamSize += kMiniSectorSize;
    m += 1;
  }

  // 3. Empty the buffer, pad the container to a sector boundary and return to its end.
  std::memset(block->buffer, 0, static_cast<size_t>(kBufferBytes));
  block->pos = 0;
  const int32_t position = tavSeek(container, 0, TAV_SEEK_CURRENT);
  if (position >= 0 && position % static_cast<int32_t>(kSectorSize) != 0) {
    static const uint8_t zeros[kSectorSize] = {};
    tavWrite(container, zeros, static_cast<int32_t>(kSectorSize) - position % static_cast<int32_t>(kSectorSize));
  }
  flushContainer(container);
  tavSeek(container, 0, TAV_SEEK_END);
  return written;
}

}  // namespace img::storage
