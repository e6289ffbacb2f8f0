// Access to the compound fields of a stream record and to the blocks they point to: holders
// (8-byte blocks holding a table's current address), the tables, the directory array and the
// shared entry count. All of them are pointer-style blocks (tavPtrGlobalAlloc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "im_gem2/platform.h"
#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"
#include "storage/format.h"
#include "tavio/door.h"

namespace img::storage {

// A handle's data never moves (platform.h) and records are never resized, so a function locks
// a record once and keeps the address for as long as the handle lives. Only the arrays behind
// holders move when they grow: they are read from their holder again after a resize.
inline StreamRecord *lockRecord(void *handle) { return static_cast<StreamRecord *>(GlobalLock(handle)); }

// Reads a pointer field of the record as T*, whatever pointer type the record declares.
template <class T, class Field>
T *fieldAs(Field field) {
  return static_cast<T *>(static_cast<void *>(field));
}
// Stores an address into a pointer field of the record.
template <class Field>
void setField(Field &field, void *value) {
  field = static_cast<Field>(value);
}

// A holder's array, or null for a missing holder or a holder without an array.
template <class T>
T *heldArray(void *holder) {
  return holder == nullptr ? nullptr : *static_cast<T **>(holder);
}
template <class T>
void setHeldArray(void *holder, T *array) {
  *static_cast<T **>(holder) = array;
}

inline ContainerHeader *headerOf(const StreamRecord *r) { return fieldAs<ContainerHeader>(r->header); }

// The header block of a container being read (made when its root opens, shared by all its
// records): the header, then the mini stream's sectors in chain order, found once at the
// first read of a mini stream so that each stream's read starts without walking the chain.
struct ReadHeaderBlock {
  ContainerHeader header;
  std::vector<uint32_t> *miniStreamSectors;  // null until found; freed with the root
};
static_assert(offsetof(ReadHeaderBlock, header) == 0);
inline ReadHeaderBlock *readHeaderOf(const StreamRecord *r) { return fieldAs<ReadHeaderBlock>(r->header); }
inline uint32_t *fatOf(const StreamRecord *r) { return heldArray<uint32_t>(fieldAs<void>(r->fatTable)); }
inline uint32_t *miniFatOf(const StreamRecord *r) { return heldArray<uint32_t>(fieldAs<void>(r->miniFatTable)); }
inline DirEntry *directoryOf(const StreamRecord *r) { return heldArray<DirEntry>(fieldAs<void>(r->directory)); }
inline uint32_t *entryCountOf(const StreamRecord *r) { return fieldAs<uint32_t>(r->dirEntryCount); }

// The block behind dirEntryCount of a container being written, shared by all its records: the
// entry count, then a position of the mini stream's chain that an earlier placement reached,
// so that each placement walks on from there instead of from the chain's start. The mark
// holds while the chain starts where it did when the mark was taken (the chain only ever
// grows at its end); a zero-filled block marks position 0, which is always true.
struct WriteSharedBlock {
  uint32_t entryCount;
  uint32_t miniChainStart;   // the mini stream's first sector when the mark was taken
  uint32_t miniChainIndex;   // a chain position of the mini stream...
  uint32_t miniChainSector;  // ...and its sector
};
static_assert(offsetof(WriteSharedBlock, entryCount) == 0);
inline WriteSharedBlock *writeSharedOf(const StreamRecord *r) { return fieldAs<WriteSharedBlock>(r->dirEntryCount); }

// Entry counts of the tables as the header gives them, in 64 bits so that no count wraps.
inline uint64_t fatEntries(const ContainerHeader *h) { return uint64_t{h->fatSectorCount} * kEntriesPerTableSector; }
inline uint64_t miniFatEntries(const ContainerHeader *h) { return uint64_t{h->miniFatSectorCount} * kEntriesPerTableSector; }
// The same as a table bound: counts past 32 bits are clamped (such tables are never loaded).
inline uint32_t clampBound(uint64_t entries) { return entries > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(entries); }

// A container is being written when its root was made by tavCreateStorage: only such records
// carry the in-memory directory.
inline bool isBeingWritten(const StreamRecord *r) { return r->directory != nullptr; }

// Frees a pointer-style block on scope exit unless released.
struct PtrBlockFree {
  void operator()(void *address) const { tavPtrGlobalFree(address); }
};
using PtrBlock = std::unique_ptr<void, PtrBlockFree>;

// Releases a copied record's own buffer (tavio::startOwnBuffer) on scope exit unless released.
class OwnBuffer {
 public:
  OwnBuffer() = default;
  OwnBuffer(const OwnBuffer &) = delete;
  OwnBuffer &operator=(const OwnBuffer &) = delete;
  ~OwnBuffer() {
    if (record_ != nullptr) tavio::releaseOwnBuffer(record_);
  }
  bool start(void *record) {
    record_ = record;
    return tavio::startOwnBuffer(record);
  }
  void release() { record_ = nullptr; }

 private:
  void *record_ = nullptr;
};

// Frees a memory handle on scope exit unless released.
struct HandleFree {
  void operator()(void *handle) const { GlobalFree(handle); }
};
using HandleBlock = std::unique_ptr<void, HandleFree>;

// A fresh record handle (zero-filled StreamRecord); null when memory is short.
inline void *allocRecord() { return tavio::newRecordHandle(); }

// A new read record copied from `source` (the container's file stream or one of its read
// records), in `handle`. It starts an empty buffer, over a container file one of its own held
// by `ownBuffer`, so that records never see each other's buffered bytes. False when memory is
// short (whatever was taken is released).
inline bool copyReadRecord(const StreamRecord *source, HandleBlock &handle, OwnBuffer &ownBuffer) {
  handle.reset(allocRecord());
  if (!handle) return false;
  StreamRecord *rec = lockRecord(handle.get());
  *rec = *source;
  if (!ownBuffer.start(handle.get())) return false;
  rec->docMode = 1;
  setField(rec->streamHolder, nullptr);
  return true;
}

// A holder with a fresh zero-filled array of `bytes` bytes (no array when bytes is 0); null
// when memory is short. Sizes above 32 bits are refused, never wrapped.
void *allocHolder(uint64_t bytes);
// Frees a holder and its array (either may be missing).
void freeHolder(void *holder);
// Resizes a holder's array to `bytes` (new bytes zero); false, the array intact, on failure.
bool resizeHeld(void *holder, uint64_t bytes);
// Makes a holder's array at least `bytes` long, growing it by an eighth more than asked so
// that an array extended a sector at a time is copied a bounded number of times (the bytes
// past the asked size are zero and unused until asked for). False on failure, the array intact.
bool reserveHeld(void *holder, uint64_t bytes);

}  // namespace img::storage
