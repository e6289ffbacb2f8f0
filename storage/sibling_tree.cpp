// The in-memory directory of a container being written: taking entry slots, the order of the
// sibling trees, inserting an entry under its storage and looking a name up among the
// children.
#include <cstring>

#include "storage/format.h"
#include "storage/internal.h"
#include "storage/record.h"

namespace img::storage {

namespace {

// Sibling order as readers of the format expect it: shorter names first; names of equal
// length by their bytes with ASCII letters upper-cased, every byte taken unsigned. Names that
// differ only in ASCII case are equal, as the directory search compares them.
int compareNames(const uint8_t *a, uint16_t lengthA, const uint8_t *b, uint16_t lengthB) {
  if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
  const uint32_t bytes = lengthA < kNameFieldBytes ? lengthA : kNameFieldBytes;
  for (uint32_t i = 0; i < bytes; ++i) {
    const uint8_t x = (a[i] >= 'a' && a[i] <= 'z') ? a[i] - 32 : a[i];
    const uint8_t y = (b[i] >= 'a' && b[i] <= 'z') ? b[i] - 32 : b[i];
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

struct Directory {
  DirEntry *entries;
  uint32_t count;
};

Directory directoryOfRecord(void *recordHandle) {
  const StreamRecord *r = lockRecord(recordHandle);
  const uint32_t *count = entryCountOf(r);
  return {directoryOf(r), count == nullptr ? 0 : *count};
}

}  // namespace

void docInsertEntry(int32_t newIndex, void *parent) {
  const StreamRecord *p = lockRecord(parent);
  const Directory dir = directoryOfRecord(parent);
  const auto n = static_cast<uint32_t>(newIndex);
  const auto parentIndex = static_cast<uint32_t>(p->entryIndex);
  if (dir.entries == nullptr || n >= dir.count || parentIndex >= dir.count) return;
  const DirEntry &entry = dir.entries[n];
  uint32_t *link = &dir.entries[parentIndex].child;
  // Each step goes one level down a tree of at most count entries: count steps bound the walk
  // even if a link were damaged.
  for (uint32_t steps = 0; *link != kNoEntry && steps < dir.count; ++steps) {
    if (*link >= dir.count) return;
    DirEntry &c = dir.entries[*link];
    link = compareNames(entry.name, entry.nameLength, c.name, c.nameLength) > 0 ? &c.rightSibling : &c.leftSibling;
  }
  if (*link == kNoEntry) *link = n;
}

bool docHasChild(void *parent, const char *name) {
  const StreamRecord *p = lockRecord(parent);
  const Directory dir = directoryOfRecord(parent);
  const auto parentIndex = static_cast<uint32_t>(p->entryIndex);
  if (dir.entries == nullptr || parentIndex >= dir.count) return false;
  uint8_t wanted[kNameFieldBytes] = {};
  const size_t length = strnlen(name, kMaxNameChars);
  std::memcpy(wanted, name, length);
  const auto wantedLength = static_cast<uint16_t>(2 * length + 2);
  uint32_t index = dir.entries[parentIndex].child;
  for (uint32_t steps = 0; index < dir.count && steps < dir.count; ++steps) {
    const DirEntry &c = dir.entries[index];
    const int order = compareNames(wanted, wantedLength, c.name, c.nameLength);
    if (order == 0) return true;
    index = order > 0 ? c.rightSibling : c.leftSibling;
  }
  return false;
}

int32_t docTakeDirSlot(void *container) {
  const StreamRecord *r = lockRecord(container);
  uint32_t *count = entryCountOf(r);
  void *holder = fieldAs<void>(r->directory);
  if (count == nullptr || holder == nullptr || *count >= INT32_MAX) return -1;
  const uint32_t n = *count;
  if (n > 0 && n % kDirGrowEntries == 0 &&
      !reserveHeld(holder, uint64_t{n} * sizeof(DirEntry) + kDirGrowEntries * sizeof(DirEntry)))
    return -1;
  *count = n + 1;
  return static_cast<int32_t>(n);
}

bool docCoverFatEntry(ContainerHeader *header, void *fatHolder, uint32_t index) {
  const uint64_t entries = fatEntries(header);
  if (index < entries) return true;
  // The FAT grows to the sector holding `index`; in this layer that is always the next one.
  const uint64_t sectors = uint64_t{index} / kEntriesPerTableSector + 1;
  if (!reserveHeld(fatHolder, sectors * kTableSectorBytes)) return false;
  uint32_t *fat = heldArray<uint32_t>(fatHolder);
  for (uint64_t i = entries; i < sectors * kEntriesPerTableSector; ++i) fat[i] = kFreeSector;
  header->fatSectorCount = static_cast<uint32_t>(sectors);
  return true;
}

int32_t docSetFatEntry(ContainerHeader *header, void *fatHolder, uint32_t index, uint32_t value) {
  if (!docCoverFatEntry(header, fatHolder, index)) return 0;
  heldArray<uint32_t>(fatHolder)[index] = value;
  return 1;
}

}  // namespace img::storage
