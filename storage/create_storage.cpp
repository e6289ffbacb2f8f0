// Creating storages in a container being written: the root, which sets up the header, the
// FAT, the MiniFAT and the directory in memory, and sub-storages linked under a parent.
#include <cstring>

#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"
#include "storage/format.h"
#include "storage/internal.h"
#include "storage/record.h"
#include "tavio/door.h"

namespace img::storage {

namespace {

// The tables of a new container, owned here until they are handed to the container's record.
struct NewTables {
  PtrBlock header;
  void *fat = nullptr;
  void *miniFat = nullptr;
  void *directory = nullptr;
  PtrBlock entryCount;

  ~NewTables() {
    freeHolder(fat);
    freeHolder(miniFat);
    freeHolder(directory);
  }
  bool allocate(bool needHeader) {
    if (needHeader) header.reset(tavPtrGlobalAlloc(sizeof(ContainerHeader)));
    fat = allocHolder(kTableSectorBytes);
    miniFat = allocHolder(kTableSectorBytes);
    directory = allocHolder(kDirGrowEntries * sizeof(DirEntry));
    entryCount.reset(tavPtrGlobalAlloc(sizeof(WriteSharedBlock)));
    return (!needHeader || header) && fat && miniFat && directory && entryCount;
  }
};

void initHeader(ContainerHeader *h) {
  std::memset(h, 0, sizeof *h);
  std::memcpy(h->signature, kSignature, sizeof kSignature);
  h->minorVersion = kMinorVersion;
  h->majorVersion = kMajorVersion;
  h->byteOrderMark = kByteOrderMark;
  h->sectorShift = kSectorShift;
  h->miniSectorShift = kMiniSectorShift;
  h->fatSectorCount = 1;  // one FAT sector in memory, all entries free
  h->firstDirSector = kFreeSector;
  h->miniStreamCutoff = kMiniStreamCutoff;
  h->firstMiniFatSector = kFreeSector;
  h->miniFatSectorCount = 1;  // one MiniFAT sector in memory, all entries free
  h->firstDifatSector = kEndOfChain;
}

void fillStorageEntry(DirEntry *e, const char *name, bool root) {
  std::memset(e, 0, sizeof *e);
  std::strncpy(reinterpret_cast<char *>(e->name), name, kNameFieldBytes);
  e->name[kNameFieldBytes - 1] = 0;
  e->nameLength = static_cast<uint16_t>(2 * std::strlen(reinterpret_cast<char *>(e->name)) + 2);
  e->entryType = root ? kTypeRoot : kTypeStorage;
  e->colour = root ? kRed : kBlack;
  e->leftSibling = e->rightSibling = e->child = kNoEntry;
  std::memcpy(e->classId, root ? kRootClassId : kStorageClassId, sizeof e->classId);
  e->startSector = kFreeSector;
}

// Sets up the tables of a new container on the container's own record.
bool setUpContainer(StreamRecord *container) {
  NewTables tables;
  if (!tables.allocate(container->header == nullptr)) return false;
  if (tables.header) setField(container->header, tables.header.release());
  initHeader(headerOf(container));
  std::memset(heldArray<void>(tables.fat), 0xFF, kTableSectorBytes);
  std::memset(heldArray<void>(tables.miniFat), 0xFF, kTableSectorBytes);
  setField(container->fatTable, tables.fat);
  setField(container->miniFatTable, tables.miniFat);
  setField(container->directory, tables.directory);
  setField(container->dirEntryCount, tables.entryCount.release());
  tables.fat = tables.miniFat = tables.directory = nullptr;
  return true;
}

// Undoes setUpContainer after a later failure.
void tearDownContainer(StreamRecord *container) {
  tavPtrGlobalFree(fieldAs<void>(container->header));
  freeHolder(fieldAs<void>(container->fatTable));
  freeHolder(fieldAs<void>(container->miniFatTable));
  freeHolder(fieldAs<void>(container->directory));
  tavPtrGlobalFree(fieldAs<void>(container->dirEntryCount));
  setField(container->header, nullptr);
  setField(container->fatTable, nullptr);
  setField(container->miniFatTable, nullptr);
  setField(container->directory, nullptr);
  setField(container->dirEntryCount, nullptr);
}

}  // namespace

}  // namespace img::storage

using namespace img::storage;

extern "C" void *tavCreateStorage(void *container, void *parent, const char *name) {
  if (container == nullptr || name == nullptr || strnlen(name, kMaxNameChars + 1) > kMaxNameChars) return nullptr;
  if (parent != nullptr) {
    const StreamRecord *p = lockRecord(parent);
    if (!isBeingWritten(p) || p->isDocStream || docHasChild(parent, name)) return nullptr;
  }
  HandleBlock handle(allocRecord());
  if (!handle) return nullptr;
  StreamRecord *rec = lockRecord(handle.get());
  StreamRecord *cont = lockRecord(container);
  bool setUpHere = false;
  if (parent != nullptr) {
    *rec = *lockRecord(parent);
    rec->ownsTables = 0;
  } else {
    // A container has one root; a second one is refused while the first is open.
    if (isBeingWritten(cont) || cont->docMode != 0 || cont->fatTable != nullptr) return nullptr;
    if (!setUpContainer(cont)) return nullptr;
    setUpHere = true;
    *rec = *cont;
    setField(rec->container, container);
    tavio::resetBuffer(handle.get());
    static const uint8_t headerPlace[kSectorSize] = {};
    // The header's place, written at close.
    if (tavWrite(container, headerPlace, kSectorSize) != static_cast<int32_t>(kSectorSize)) {
      tearDownContainer(cont);
      return nullptr;
    }
    rec->ownsTables = 1;
  }
  rec->isDocStream = 0;
  const int32_t n = docTakeDirSlot(container);
  if (n < 0) {
    if (setUpHere) tearDownContainer(cont);
    return nullptr;
  }
  rec->entryIndex = n;
  fillStorageEntry(&directoryOf(rec)[n], name, parent == nullptr);
  if (parent != nullptr && !docInsertEntry(n, parent)) {
    directoryOf(rec)[n].entryType = kTypeEmpty;  // the slot stays, unused
    return nullptr;
  }
  return handle.release();
}
