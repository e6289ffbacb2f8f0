// Loading the allocation tables when a root storage opens: the DIFAT (the list of FAT
// sectors), the FAT and the MiniFAT, each into an array behind a holder.
#include <algorithm>
#include <cstdint>

#include "im_gem2/tavio.h"
#include "storage/format.h"
#include "storage/internal.h"
#include "storage/record.h"
#include "tavio/door.h"

namespace img::storage {

namespace {

// The container's size in bytes when the stream knows it, so that counts from the header can
// be checked against it before they size an allocation.
uint64_t knownContainerBytes(void *stream) {
  if (stream == nullptr) return UINT64_MAX;
  const int64_t end = tavio::dataEnd(stream, false);
  return end < 0 ? UINT64_MAX : static_cast<uint64_t>(end);
}

// Seeks to the start of sector `sector`; false when its offset does not fit a stream position.
bool seekSector(void *stream, uint32_t sector) {
  const uint64_t offset = (uint64_t{sector} + 1) * kSectorSize;
  if (offset > INT32_MAX) return false;
  return tavSeek(stream, static_cast<int32_t>(offset), TAV_SEEK_START) == static_cast<int32_t>(offset);
}

bool readLongs(void *stream, uint32_t *destination, uint32_t count) {
  return count == 0 || tavReadLong(stream, destination, count) == static_cast<int32_t>(count);
}

}  // namespace

void *docLoadDifat(void *stream, const ContainerHeader *header) {
  const uint32_t fatCount = header->fatSectorCount;
  void *holder = allocHolder(uint64_t{fatCount} * 4);
  if (holder == nullptr || fatCount == 0) return holder;
  uint32_t *difat = heldArray<uint32_t>(holder);

  uint32_t k = std::min(fatCount, kHeaderDifatSlots);
  uint32_t remaining = fatCount - k;
  if (!readLongs(stream, difat, k)) {
    k = 0;
    remaining = fatCount;
  }
  if (header->difatSectorCount == 0) return holder;

  uint32_t sector = header->firstDifatSector;
  // Each DIFAT sector read takes up to 127 of the FAT sector numbers still missing, and the
  // walk stops once none is missing: a header claiming four billion DIFAT sectors, or a DIFAT
  // chain that loops, costs at most fatSectorCount / 127 + 1 sector reads.
  for (uint32_t done = 0;;) {
    const uint32_t m = std::min(remaining, kDifatEntriesPerSector);
    if (!seekSector(stream, sector) || !readLongs(stream, difat + k, m)) {
      freeHolder(holder);
      return nullptr;
    }
    tavReadLong(stream, &sector, 1);  // the next DIFAT sector
    if (++done >= header->difatSectorCount) return holder;
    k += m;
    remaining -= m;
    if (remaining == 0) return holder;
  }
}

void *docLoadFat(void *stream, void *difatHolder, uint32_t count) {
  const uint64_t bytes = uint64_t{count} * kTableSectorBytes;
  // Every FAT sector lies in the container: a count the container cannot hold fails here,
  // before it sizes the array, as its reads would.
  if (bytes > knownContainerBytes(stream)) return nullptr;
  void *holder = allocHolder(bytes);
  if (holder == nullptr || count == 0) return holder;
  const uint32_t *difat = heldArray<uint32_t>(difatHolder);
  uint32_t *fat = heldArray<uint32_t>(holder);
  for (uint32_t i = 0; i < count; ++i) {
    if (difat == nullptr || !seekSector(stream, difat[i]) ||
        !readLongs(stream, fat + uint64_t{i} * kEntriesPerTableSector, kEntriesPerTableSector)) {
      freeHolder(holder);
      return nullptr;
    }
  }
  return holder;
}

void *docLoadMiniFat(void *stream, void *fatHolder, uint32_t first, uint32_t count) {
  const uint64_t bytes = uint64_t{count} * kTableSectorBytes;
  if (count == 0 || bytes > knownContainerBytes(stream)) return nullptr;
  void *holder = allocHolder(bytes);
  if (holder == nullptr) return nullptr;
  const uint32_t *fat = heldArray<uint32_t>(fatHolder);
  uint32_t *miniFat = heldArray<uint32_t>(holder);
  // The FAT's entry count, from the size of the array behind the holder.
  const uint64_t fatEntryCount = fat == nullptr ? 0 : GlobalSize(GlobalHandle(const_cast<uint32_t *>(fat))) / 4;
  uint32_t s = first;
  // count sector reads at most; the chain is followed only inside the FAT.
  for (uint32_t i = 0; i < count; ++i) {
    if (s >= fatEntryCount || !seekSector(stream, s) ||
        !readLongs(stream, miniFat + uint64_t{i} * kEntriesPerTableSector, kEntriesPerTableSector)) {
      freeHolder(holder);
      return nullptr;
    }
    s = fat[s];
  }
  return holder;
}

}  // namespace img::storage
