/* Compound documents: storages and streams in a sector-allocated container file (the OLE2
 * structured storage format with 512-byte sectors and 64-byte mini sectors).
 *
 * Reading: open the container file as a stream (tavOpen, flags 0), open its root storage
 * with tavOpenStorage(file, any name), sub-storages with tavOpenStorage(storage, name) and
 * streams with tavOpenStream(storage, name); read them with tavRead/tavSeek; close streams,
 * storages and the file in reverse order.
 *
 * Writing: open a file for writing (tavOpen, flags 1), create the root with
 * tavCreateStorage(file, NULL, "Root Entry"), sub-storages with tavCreateStorage(file, parent,
 * name) and streams with tavCreateStream(storage, name); write the streams with tavWrite and
 * close them; close the sub-storages, then the root, which writes the directory, the
 * allocation tables and the header; then close the file.
 *
 * Every storage and stream handle is a stream handle of the stream library. Names are 8-bit
 * texts of at most 31 characters, compared without regard to ASCII case. */
#ifndef IM_GEM2_STORAGE_H
#define IM_GEM2_STORAGE_H

#include <stdint.h>
#include "export.h"

IMG_BEGIN_DECLS

/* The first 76 bytes of a container, as held in memory (layout "8c16c5s10c8l"). */
typedef struct ContainerHeader {
  uint8_t signature[8]; /* D0 CF 11 E0 A1 B1 1A E1 */
  uint8_t classId[16];
  uint16_t minorVersion;
  uint16_t majorVersion;
  uint16_t byteOrderMark;   /* 0xFFFE */
  uint16_t sectorShift;     /* 9: 512-byte sectors */
  uint16_t miniSectorShift; /* 6: 64-byte mini sectors */
  uint8_t reserved[10];     /* 6 reserved bytes, then the directory sector count */
  uint32_t fatSectorCount;
  uint32_t firstDirSector;
  uint32_t transactionSignature;
  uint32_t miniStreamCutoff; /* 4096 */
  uint32_t firstMiniFatSector;
  uint32_t miniFatSectorCount;
  uint32_t firstDifatSector;
  uint32_t difatSectorCount;
} ContainerHeader;

/* A directory entry in memory (read with "64C1S2C3L16C1L2D2L2C", written with
 * "64C1S2C3L16C1L2D2L2C2C"): 136 bytes, the 128 of the file plus alignment. While in memory
 * `name` holds the 8-bit form of the file's UTF-16 name. */
typedef struct DirEntry {
  uint8_t name[64];
  uint16_t nameLength; /* bytes of the UTF-16 name with its zero unit */
  uint8_t entryType;   /* 0 empty, 1 storage, 2 stream, 5 root */
  uint8_t colour;      /* 0 red, 1 black */
  uint32_t leftSibling;
  uint32_t rightSibling;
  uint32_t child;
  uint8_t classId[16];
  uint32_t stateBits;
  uint64_t createdTime;
  uint64_t modifiedTime;
  uint32_t startSector;
  uint32_t streamSize;
  uint8_t reserved1[2];
  uint8_t reserved2[2];
} DirEntry;

/* Opens a storage: with the container's stream handle as parent, the root storage (the name
 * is then not compared); with a storage handle, the child of that name. Returns the storage
 * handle, or NULL when the container is not valid or the name is not there. */
IMG_API void *tavOpenStorage(void *parent, const char *name);
/* As tavOpenStorage; with fatLimit nonzero the container is refused unless its header's FAT
 * sector count is below fatLimit. */
IMG_API void *tavOpenStorage_ex(void *parent, const char *name, uint64_t fatLimit);
/* Creates a storage in a container being written: the root when parent is NULL (container is
 * the writable file stream), otherwise a child of parent (container is the file stream or any
 * storage handle of the container). NULL for a name longer than 31 characters, a name that
 * parent already holds, or a failed allocation. */
IMG_API void *tavCreateStorage(void *container, void *parent, const char *name);
/* Closes a storage; closing the root of a container being written writes its directory,
 * allocation tables and header and flushes the container. Returns 0, or -1 when any write
 * into the container failed (also an earlier one, a full disk for instance): the file then
 * holds no valid container. The handle is freed in every case. */
IMG_API int32_t tavCloseStorage(void *storage);

/* Opens the stream of that name among a read storage's children; NULL when it is not there,
 * or when the storage belongs to a container opened or being built for writing. Names are
 * 8-bit: each UTF-16 unit of a stored name is taken by its low byte, so names with characters
 * above 255 can collide; a name shared by several children opens the first in sibling-tree
 * pre-order. Empty directory entries never match. A stream whose entry claims 2 GiB or more
 * is damaged (the format's 512-byte sectors hold less): it opens, but reading or seeking it
 * fails. */
IMG_API void *tavOpenStream(void *storage, const char *name);
/* Creates a stream among the children of a storage of a container being written; its data
 * reaches the container as it is written and when it is closed. NULL for a name longer than
 * 31 characters, a name the storage already holds, or a failed allocation. */
IMG_API void *tavCreateStream(void *storage, const char *name);
/* Closes a stream (tavClose). 0; -1 for a NULL handle, or when the last bytes of a stream
 * being written could not be placed in the container (tavClose itself returns 0 for it, as
 * for every callback stream). */
IMG_API int32_t tavCloseStream(void *stream);

/* The sector (or mini sector) holding byte `offset` of the chain that starts at `start`, with
 * `unit` bytes per sector, following `table` of `bound` entries. A result of `bound` or more
 * means the chain ended or left the table first. */
IMG_API uint32_t tavGetSect(uint32_t start, uint32_t offset, uint32_t unit, const uint32_t *table,
                            uint32_t bound);
/* The last sector of a chain built in memory (the sector whose entry ends the chain). */
IMG_API uint32_t tavGetEndSect(uint32_t start, const uint32_t *table);

/* Blocks used by address: a zero-filled block of `size` bytes (NULL for size 0 or no memory). */
IMG_API void *tavPtrGlobalAlloc(uint32_t size);
/* Resizes a block (NULL address: allocates; size 0: frees and returns NULL). The contents
 * survive up to the smaller size, new bytes are zero. NULL on failure, the old block intact. */
IMG_API void *tavPtrGlobalReAlloc(void *address, uint32_t size, uint32_t flags);
/* Frees a block; returns NULL. */
IMG_API void *tavPtrGlobalFree(void *address);
/* The memory handle of a block. */
IMG_API void *tavPtrGlobalHandle(void *address);

IMG_END_DECLS

#endif
