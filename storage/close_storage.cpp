// Closing storages. The root of a container being written appends the directory, the MiniFAT,
// the FAT and the DIFAT at the container's end, then writes the header over the 512 bytes
// reserved at creation.
#include <algorithm>
#include <cstring>

#include "im_gem2/platform.h"
#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"
#include "storage/close_plan.h"
#include "storage/format.h"
#include "storage/internal.h"
#include "storage/record.h"

namespace img::storage {

namespace {

bool writeAll(void *container, const void *bytes, uint64_t count) {
  return count <= SIZE_MAX && tavio::writeRun(container, bytes, static_cast<size_t>(count));
}

bool writeFill(void *container, uint8_t value, uint64_t count) {
  uint8_t block[kSectorSize];
  std::memset(block, value, sizeof block);
  for (; count >= kSectorSize; count -= kSectorSize)
    if (!writeAll(container, block, kSectorSize)) return false;
  return writeAll(container, block, count);
}

// An unused directory entry: all zero but for its links, which name no entry.
DirEntry unusedEntry() {
  DirEntry out{};
  out.leftSibling = out.rightSibling = out.child = kNoEntry;
  return out;
}

// The entry as the file holds it: the 8-bit name widened to UTF-16LE with its zero unit; every
// entry black (the trees are balanced); storages without data (start 0, size 0); the root's
// empty mini stream and empty streams starting at the end-of-chain mark; the bytes after the
// 32-bit size zero, as the upper half of a 64-bit size.
DirEntry widened(const DirEntry &entry) {
  if (entry.entryType == kTypeEmpty) return unusedEntry();
  DirEntry out = entry;
  const size_t length = strnlen(reinterpret_cast<const char *>(entry.name), kMaxNameChars);
  std::memset(out.name, 0, sizeof out.name);
  for (size_t i = 0; i < length; ++i) out.name[2 * i] = entry.name[i];
  out.nameLength = static_cast<uint16_t>(2 * length + 2);
  out.colour = kBlack;
  if (out.entryType == kTypeStorage) {
    out.startSector = 0;
    out.streamSize = 0;
  } else if (out.streamSize == 0 || out.startSector == kFreeSector) {
    out.startSector = kEndOfChain;
  }
  std::memset(out.reserved1, 0, sizeof out.reserved1);
  std::memset(out.reserved2, 0, sizeof out.reserved2);
  return out;
}

class TableWriter {
 public:
  TableWriter(StreamRecord *root)
      : container_(fieldAs<void>(root->container)),
        header_(headerOf(root)),
        fatHolder_(fieldAs<void>(root->fatTable)),
        miniFatHolder_(fieldAs<void>(root->miniFatTable)),
        directoryHolder_(fieldAs<void>(root->directory)),
        entryCount_(*entryCountOf(root)),
        root_(root) {}

  // Any write that failed on the way, the flushes included, fails the close: the container's
  // record keeps the failure.
  bool run() {
    return docBalanceTrees(root_->container) && writeDirectory() && writeMiniFat() && writeFatAndDifat() &&
           writeHeader() && lockRecord(container_)->error == 0;
  }

 private:
  bool sector(uint32_t *s) {
    const int64_t at = containerSector(container_);
    if (at < 0) return false;
    *s = static_cast<uint32_t>(at);
    return true;
  }
  bool setFat(uint32_t index, uint32_t value) { return docSetFatEntry(header_, fatHolder_, index, value) == 1; }

  // Appends sector d to the chain whose last sector is *last (or starts it in *first).
  bool chain(uint32_t *first, uint32_t *last, uint32_t d) {
    if (*first == kFreeSector)
      *first = d;
    else if (!setFat(*last, d))
      return false;
    *last = d;
    return setFat(d, kEndOfChain);
  }

  bool writeDirectory() {
    uint32_t last = kFreeSector;
    for (uint32_t group = 0; group < entryCount_; group += kDirEntriesPerSector) {
      uint32_t d;
      if (!sector(&d)) return false;
      const uint32_t inGroup = std::min(kDirEntriesPerSector, entryCount_ - group);
      for (uint32_t i = 0; i < inGroup; ++i) {
        const DirEntry file = widened(heldArray<DirEntry>(directoryHolder_)[group + i]);
        if (tavWriteStruct(container_, kDirEntryWriteLayout, &file, 1) != 1) return false;
      }
      const DirEntry unused = unusedEntry();
      for (uint32_t i = inGroup; i < kDirEntriesPerSector; ++i)
        if (tavWriteStruct(container_, kDirEntryWriteLayout, &unused, 1) != 1) return false;
      if (!chain(&header_->firstDirSector, &last, d)) return false;
    }
    return true;
  }

  // A container always has at least one MiniFAT sector, even without mini streams.
  bool writeMiniFat() {
    uint32_t last = kFreeSector;
    header_->firstMiniFatSector = kFreeSector;
    for (uint32_t i = 0; i < header_->miniFatSectorCount; ++i) {
      uint32_t s;
      if (!sector(&s)) return false;
      if (!writeAll(container_, heldArray<uint32_t>(miniFatHolder_) + uint64_t{i} * kEntriesPerTableSector,
                    kTableSectorBytes))
        return false;
      if (!chain(&header_->firstMiniFatSector, &last, s)) return false;
    }
    return true;
  }

  bool writeFatAndDifat() {
    uint32_t s;
    if (!sector(&s)) return false;
    const TablePlan plan = planTables(header_->fatSectorCount, s);
    const uint64_t difatEntries = kHeaderDifatSlots + uint64_t{plan.difatSectors} * kEntriesPerTableSector;
    void *difatHolder = allocHolder(std::max<uint64_t>(difatEntries, plan.fatSectors) * 4);
    if (difatHolder == nullptr) return false;
    setField(root_->difatTable, difatHolder);
    difat_ = heldArray<uint32_t>(difatHolder);
    std::fill(difat_, difat_ + std::max<uint64_t>(difatEntries, plan.fatSectors), kFreeSector);
    // The FAT takes the next fatSectors sectors and the DIFAT sectors follow it.
    for (uint32_t k = 0; k < plan.fatSectors; ++k, ++s) {
      difat_[k] = s;
      if (!setFat(s, kFatSector)) return false;
    }
    const uint32_t firstDifat = s;
    for (uint32_t j = 0; j < plan.difatSectors; ++j, ++s)
      if (!setFat(s, kDifatSector)) return false;

    // The FAT array, then sectors of free entries up to the planned count.
    const uint32_t inMemory = header_->fatSectorCount;
    if (!writeAll(container_, heldArray<uint32_t>(fatHolder_), uint64_t{inMemory} * kTableSectorBytes)) return false;
    if (plan.fatSectors > inMemory &&
        !writeFill(container_, 0xFF, uint64_t{plan.fatSectors - inMemory} * kTableSectorBytes))
      return false;

    // Each DIFAT sector: 127 FAT sector numbers, then the next DIFAT sector's number.
    for (uint32_t j = 0; j < plan.difatSectors; ++j) {
      if (j == 0) {
        header_->firstDifatSector = firstDifat;
        header_->difatSectorCount = plan.difatSectors;
      } else {
        const uint32_t next = firstDifat + j;
        if (tavWriteLong(container_, &next, 1) != 1) return false;
      }
      if (!writeAll(container_, difat_ + kHeaderDifatSlots + uint64_t{j} * kDifatEntriesPerSector,
                    kDifatEntriesPerSector * 4))
        return false;
    }
    if (plan.difatSectors > 0) {
      const uint32_t end = kEndOfChain;
      if (tavWriteLong(container_, &end, 1) != 1) return false;
    }
    header_->fatSectorCount = plan.headerFatCount;
    return true;
  }

  // The header over the reserved bytes, with all 109 DIFAT slots (the unused ones free), then
  // flushed so that the close reports whether the container reached its file.
  bool writeHeader() {
    if (!flushContainer(container_) || tavSeek(container_, 0, TAV_SEEK_START) != 0) return false;
    if (tavWriteStruct(container_, kHeaderLayout, header_, 1) != 1) return false;
    if (tavWriteLong(container_, difat_, kHeaderDifatSlots) != static_cast<int32_t>(kHeaderDifatSlots)) return false;
    return flushContainer(container_);
  }

  void *container_;
  ContainerHeader *header_;
  void *fatHolder_;
  void *miniFatHolder_;
  void *directoryHolder_;
  uint32_t entryCount_;
  StreamRecord *root_;
  uint32_t *difat_ = nullptr;
};

// Releases the tables a root record owns.
void releaseTables(StreamRecord *r) {
  tavPtrGlobalFree(fieldAs<void>(r->header));
  tavPtrGlobalFree(fieldAs<void>(r->dirEntryCount));
  freeHolder(fieldAs<void>(r->miniFatTable));
  freeHolder(fieldAs<void>(r->fatTable));
  freeHolder(fieldAs<void>(r->directory));
  freeHolder(fieldAs<void>(r->difatTable));
}

}  // namespace

}  // namespace img::storage

using namespace img::storage;

extern "C" int32_t tavCloseStorage(void *storage) {
  if (storage == nullptr) return -1;
  StreamRecord *r = lockRecord(storage);
  int32_t result = 0;
  if (!isBeingWritten(r)) {
    tavio::releaseOwnBuffer(storage);
    if (!r->isDocStream) docFreeChildIndex(r->streamHolder);
    if (r->ownsTables) {
      if (r->header != nullptr) delete readHeaderOf(r)->miniStreamSectors;
      releaseTables(r);
    }
  } else if (r->ownsTables) {
    if (entryCountOf(r) == nullptr || headerOf(r) == nullptr || !TableWriter(r).run()) result = -1;
    releaseTables(r);
    // The container's own record borrowed these tables: it must not reach them once freed.
    if (StreamRecord *c = lockRecord(fieldAs<void>(r->container)); c != nullptr && c->header == r->header) {
      setField(c->header, nullptr);
      setField(c->fatTable, nullptr);
      setField(c->miniFatTable, nullptr);
      setField(c->directory, nullptr);
      setField(c->dirEntryCount, nullptr);
    }
  }
  GlobalFree(storage);
  return result;
}
