// The storage layer's functions that other files of the layer (and the stream library's
// compound-stream dispatch) call; none of them is exported.
#pragma once

#include <cstdint>

#include "im_gem2/storage.h"
#include "im_gem2/tavio.h"
#include "tavio/doc_hooks.h"  // docRead and docSeek, defined in stream_read.cpp

namespace img::storage {

// Table loading at a root's open; each returns a holder, or null (see the definitions).
void *docLoadDifat(void *stream, const ContainerHeader *header);
void *docLoadFat(void *stream, void *difatHolder, uint32_t count);
void *docLoadMiniFat(void *stream, void *fatHolder, uint32_t first, uint32_t count);

// Directory search in the sibling tree whose root is entry *entryNumber: 0 found (the entry
// number and the buffer then describe the entry), 1 not found.
int32_t docSearchEntry(void *record, const char *name, uint32_t *entryNumber, DirEntry *buffer,
                       uint8_t wantedType);
// Searches the children of the record's entry; when found, loads the entry into the record.
// With `parent` (the storage the record was copied from) the parent's index of its children
// is used, built at the first lookup; without it (the root) the tree is walked.
int32_t docFindEntry(void *record, const char *name, uint8_t wantedType, void *parent);
// Frees a storage record's index of its children (kept in its streamHolder field).
void docFreeChildIndex(void *index);

// The in-memory directory of a container being written. Links entry newIndex into the tree of
// the parent record's children; false when it could not be linked.
bool docInsertEntry(int32_t newIndex, void *parent);
// Rebuilds every storage's tree of children balanced, as the close writes them; false when
// memory is short.
bool docBalanceTrees(void *container);
// True when the children of the parent record's entry hold `name` (as the search compares).
bool docHasChild(void *parent, const char *name);
// Takes the next directory slot of the container; its index, or -1 when memory is short.
int32_t docTakeDirSlot(void *container);
int32_t docSetFatEntry(ContainerHeader *header, void *fatHolder, uint32_t index, uint32_t value);
// Makes sure FAT entry `index` exists (new entries free); false when the FAT cannot grow.
bool docCoverFatEntry(ContainerHeader *header, void *fatHolder, uint32_t index);

// Compound streams.
void *docMakeHolder(void *record);
intptr_t docStreamProc(void *holder, uint32_t op, void *data, uint32_t count);
int32_t docWrite(void *record, const void *source, int32_t count);
int32_t docClose(void *record);
int32_t tavDocWriteToFAT(void *record);
int32_t tavDocWriteToMiniFAT(void *record);

// The sector that holds the container's current position (position / 512 - 1), or -1 when
// the position is unknown or inside the header.
int64_t containerSector(void *container);
// Flushes a file container; memory containers hold no pending bytes and are left alone, so
// that their block grows only by what is written into it. False when the flush failed.
bool flushContainer(void *container);

}  // namespace img::storage
