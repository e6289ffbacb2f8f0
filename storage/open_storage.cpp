// Opening storages of a container being read: the root (which checks the header and loads the
// allocation tables) or a storage among another storage's children.
#include <cstring>

#include "im_gem2/platform.h"
#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"
#include "storage/format.h"
#include "storage/internal.h"
#include "storage/record.h"

namespace img::storage {

namespace {

// Restores the parent's docMode on every way out of an open.
class ParentModeGuard {
 public:
  explicit ParentModeGuard(void *parent) : parent_(parent) {
    StreamRecord *p = lockRecord(parent);
    mode_ = p->docMode;
    p->docMode = 0;  // the header is read from the container itself
  }
  ~ParentModeGuard() { lockRecord(parent_)->docMode = mode_; }
  ParentModeGuard(const ParentModeGuard &) = delete;
  ParentModeGuard &operator=(const ParentModeGuard &) = delete;

 private:
  void *parent_;
  uint32_t mode_;
};

// The checks at open, in their order: signature, a storage (not a stream) as parent, byte
// order and sector size, mini sector size, cutoff; and table sizes that 32-bit arithmetic can
// carry, so that no table is ever allocated smaller than its count says.
bool acceptable(const ContainerHeader &h, const StreamRecord *parent) {
  return std::memcmp(h.signature, kSignature, sizeof kSignature) == 0 && parent->isDocStream == 0 &&
         h.byteOrderMark == kByteOrderMark && h.sectorShift == kSectorShift &&
         h.miniSectorShift == kMiniSectorShift && h.miniStreamCutoff == kMiniStreamCutoff &&
         uint64_t{h.fatSectorCount} * kTableSectorBytes <= UINT32_MAX &&
         uint64_t{h.miniFatSectorCount} * kTableSectorBytes <= UINT32_MAX;
}

// Loads the FAT and the MiniFAT of a root into its record (the DIFAT only while loading).
void loadTables(void *parent, StreamRecord *rec, const ContainerHeader *header) {
  void *difat = docLoadDifat(parent, header);
  if (difat == nullptr) return;
  void *fat = docLoadFat(parent, difat, header->fatSectorCount);
  freeHolder(difat);
  if (fat == nullptr) return;
  setField(rec->fatTable, fat);
  setField(rec->miniFatTable,
           docLoadMiniFat(parent, fat, header->firstMiniFatSector, header->miniFatSectorCount));
}

}  // namespace

}  // namespace img::storage

using namespace img::storage;

extern "C" void *tavOpenStorage_ex(void *parent, const char *name, uint64_t fatLimit) {
  if (parent == nullptr) return nullptr;
  ParentModeGuard guard(parent);
  ContainerHeader header;
  if (tavSeek(parent, 0, TAV_SEEK_START) != 0 || tavReadStruct(parent, kHeaderLayout, &header, 1) != 1) return nullptr;
  const StreamRecord *p = lockRecord(parent);
  if (!acceptable(header, p)) return nullptr;
  if (fatLimit != 0 && fatLimit <= header.fatSectorCount) return nullptr;

  HandleBlock handle;
  OwnBuffer ownBuffer;
  if (!copyReadRecord(p, handle, ownBuffer)) return nullptr;
  StreamRecord *rec = lockRecord(handle.get());
  rec->isDocStream = 0;
  setField(rec->writeBuffer, nullptr);
  uint8_t wantedType = kTypeStorage;
  PtrBlock ownHeader;
  if (p->fatTable == nullptr) {
    // The root: the record owns the header and the tables.
    rec->ownsTables = 1;
    ownHeader.reset(tavPtrGlobalAlloc(sizeof(ReadHeaderBlock)));
    if (!ownHeader) return nullptr;
    std::memcpy(ownHeader.get(), &header, sizeof header);
    setField(rec->header, ownHeader.get());
    setField(rec->fatTable, nullptr);
    setField(rec->miniFatTable, nullptr);
    rec->childEntry = 0;
    loadTables(parent, rec, &header);
    wantedType = kTypeRoot;
  } else {
    rec->ownsTables = 0;
  }
  if (docFindEntry(handle.get(), name == nullptr ? "" : name, wantedType, wantedType == kTypeRoot ? nullptr : parent) != 0) {
    if (rec->ownsTables) {
      freeHolder(fieldAs<void>(rec->fatTable));
      freeHolder(fieldAs<void>(rec->miniFatTable));
    }
    return nullptr;
  }
  ownHeader.release();
  ownBuffer.release();
  return handle.release();
}

extern "C" void *tavOpenStorage(void *parent, const char *name) { return tavOpenStorage_ex(parent, name, 0); }
