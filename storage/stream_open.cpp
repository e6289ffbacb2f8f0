// Opening, creating and closing streams of a compound file. A compound stream is a callback
// stream whose procedure (docStreamProc) passes each call to the stream record behind the
// holder.
#include <algorithm>
#include <cstring>
#include <new>

#include "im_gem2/platform.h"
#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"
#include "storage/format.h"
#include "storage/internal.h"
#include "storage/record.h"
#include "storage/stream_state.h"

namespace img::storage {

namespace {

// Frees a record's own buffer block and the record.
void freeRecord(void *recordHandle) {
  if (!isBeingWritten(lockRecord(recordHandle))) tavio::releaseOwnBuffer(recordHandle);
  GlobalFree(recordHandle);
}

// The block goes last because it holds the buffer's address. Clearing the field makes a second
// call return early.
void freeWriteBuffer(StreamRecord *r) {
  void *handle = fieldAs<void>(r->writeBuffer);
  if (handle == nullptr) return;
  auto *block = static_cast<WriteBufferBlock *>(GlobalLock(handle));
  tavPtrGlobalFree(block->buffer);
  GlobalFree(handle);
  setField(r->writeBuffer, nullptr);
}

// Opens the outer callback stream over a record's holder; null when that fails.
void *openOuter(void *holder, uint32_t flags) {
  OpenDescriptor descriptor{};
  descriptor.source = holder;
  descriptor.callback = docStreamProc;
  return tavOpen(nullptr, &descriptor, flags);
}

// The read state comes from new and holds a vector, so delete must run before its block goes; a
// stream that was never read has a null there, which delete accepts.
void freeHolderBlock(void *holder) {
  auto *block = static_cast<StreamHolderBlock *>(GlobalLock(holder));
  delete block->read;
  GlobalFree(holder);
}

}  // namespace

// The zero-filled block leaves read null, which readStateOf takes as "not made yet". The holder
// refers to the record but does not own it.
void *docMakeHolder(void *record) {
  void *holder = GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, sizeof(StreamHolderBlock));
  if (holder == nullptr) return nullptr;
  static_cast<StreamHolderBlock *>(GlobalLock(holder))->record = record;
  return holder;
}

intptr_t docStreamProc(void *holder, uint32_t op, void *data, uint32_t count) {
  if (holder == nullptr) return -1;
  void *record = static_cast<StreamHolderBlock *>(GlobalLock(holder))->record;
  switch (op) {
    case TAV_OP_OPEN: return reinterpret_cast<intptr_t>(holder);
    case TAV_OP_READ: return docRead(record, data, count);
    case TAV_OP_WRITE: return docWrite(record, data, static_cast<int32_t>(count));
    case TAV_OP_SEEK: return docSeek(record, *static_cast<const int32_t *>(data), static_cast<int32_t>(count));
    case TAV_OP_CLOSE: {
      const int32_t result = docClose(record);
      if (int32_t *noted = static_cast<StreamHolderBlock *>(GlobalLock(holder))->closeResult) *noted = result;
      freeHolderBlock(holder);
      return result;
    }
    default: return -1;
  }
}

int32_t docClose(void *recordHandle) {
  StreamRecord *r = lockRecord(recordHandle);
  if (!r->isDocStream) {
    GlobalFree(recordHandle);
    return -1;
  }
  if (r->writeBuffer == nullptr) {  // a stream opened for reading
    freeRecord(recordHandle);
    return 1;
  }
  // The bytes still in the buffer are placed: in the mini stream, whole mini sectors, or in
  // whole sectors. A placement that falls short fails the close.
  const DirEntry &entry = directoryOf(r)[r->entryIndex];
  const auto *block = static_cast<const WriteBufferBlock *>(GlobalLock(fieldAs<void>(r->writeBuffer)));
  const int64_t pending = std::max(block->pos, block->last);
  bool placed;
  if (entry.streamSize < headerOf(r)->miniStreamCutoff) {
    placed = tavDocWriteToMiniFAT(recordHandle) >= pending;
  } else {
    const int64_t sectors = (pending + kSectorSize - 1) / kSectorSize;
    placed = tavDocWriteToFAT(recordHandle) == sectors * kSectorSize;
  }
  freeWriteBuffer(r);
  setField(r->streamHolder, nullptr);
  GlobalFree(recordHandle);
  return placed ? 1 : -1;
}

}  // namespace img::storage

using namespace img::storage;

extern "C" void *tavOpenStream(void *storage, const char *name) {
  if (storage == nullptr) return nullptr;
  const StreamRecord *s = lockRecord(storage);
  if (s->docMode == 0 || s->isDocStream) return nullptr;
  // Streams are read only from containers opened for reading (a handed-in container, whose
  // flags are -1, counts as read); a container being built has no stream to read yet.
  if (isBeingWritten(s) || ((s->openFlags & 3) != 0 && s->openFlags != 0xFFFFFFFFu)) return nullptr;

  HandleBlock handle;
  OwnBuffer ownBuffer;
  if (!copyReadRecord(s, handle, ownBuffer)) return nullptr;
  StreamRecord *rec = lockRecord(handle.get());
  rec->pos = 0;  // a stream starts at its beginning, also over a memory container
  rec->isDocStream = 1;
  rec->ownsTables = 0;
  rec->docPos = 0;
  if (docFindEntry(handle.get(), name == nullptr ? "" : name, kTypeStream, storage) != 0) return nullptr;

  HandleBlock holder(docMakeHolder(handle.get()));
  if (!holder) return nullptr;
  void *outer = openOuter(holder.get(), 0);
  if (outer == nullptr) return nullptr;
  setField(rec->streamHolder, holder.release());
  ownBuffer.release();
  handle.release();
  return outer;
}

extern "C" void *tavCreateStream(void *storage, const char *name) {
  if (storage == nullptr || name == nullptr || strnlen(name, kMaxNameChars + 1) > kMaxNameChars) return nullptr;
  const StreamRecord *s = lockRecord(storage);
  if (!isBeingWritten(s) || s->isDocStream || docHasChild(storage, name)) return nullptr;

  HandleBlock handle(allocRecord());
  if (!handle) return nullptr;
  StreamRecord *rec = lockRecord(handle.get());
  *rec = *s;
  PtrBlock buffer(tavPtrGlobalAlloc(kWriteBufferSize));
  HandleBlock bufferHandle(GlobalAlloc(GMEM_MOVEABLE_ZEROINIT, sizeof(WriteBufferBlock)));
  if (!buffer || !bufferHandle) return nullptr;
  auto *block = static_cast<WriteBufferBlock *>(GlobalLock(bufferHandle.get()));
  block->buffer = static_cast<uint8_t *>(buffer.get());
  block->tail = kEndOfChain;
  block->pos = 0;
  block->last = -1;
  block->base = 0;
  rec->docPos = 0;
  rec->docSize = 0;
  rec->ownsTables = 0;
  rec->isDocStream = 1;

  const int32_t n = docTakeDirSlot(storage);
  if (n < 0) return nullptr;
  rec->entryIndex = n;
  DirEntry *entry = &directoryOf(rec)[n];
  std::memset(entry, 0, sizeof *entry);
  std::memcpy(entry->name, name, std::strlen(name) + 1);
  entry->entryType = kTypeStream;
  entry->colour = kRed;
  entry->nameLength = static_cast<uint16_t>(2 * std::strlen(name) + 2);
  entry->leftSibling = entry->rightSibling = entry->child = kNoEntry;
  entry->startSector = kFreeSector;
  rec->startSector = kFreeSector;
  if (!docInsertEntry(n, storage)) {
    directoryOf(rec)[n].entryType = kTypeEmpty;  // the slot stays, unused
    return nullptr;
  }

  HandleBlock holder(docMakeHolder(handle.get()));
  if (!holder) return nullptr;
  setField(rec->writeBuffer, bufferHandle.get());
  void *outer = openOuter(holder.get(), 1);
  if (outer == nullptr) {
    setField(rec->writeBuffer, nullptr);
    return nullptr;
  }
  setField(rec->streamHolder, holder.release());
  buffer.release();
  bufferHandle.release();
  handle.release();
  return outer;
}

// The stream library closes callback streams with result 0 whatever the procedure says; the
// compound layer's own close tells whether a written stream's last bytes were placed.
extern "C" int32_t tavCloseStream(void *stream) {
  if (stream == nullptr) return -1;
  int32_t placed = 1;
  const StreamRecord *outer = lockRecord(stream);
  if (outer->callback == docStreamProc && outer->hostStream != nullptr)
    static_cast<StreamHolderBlock *>(GlobalLock(outer->hostStream))->closeResult = &placed;
  const int32_t closed = tavClose(stream);
  return closed != 0 || placed < 0 ? -1 : 0;
}
