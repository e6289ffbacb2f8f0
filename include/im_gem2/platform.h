/* Platform support: memory handles and ASCII case functions.
 *
 * A memory handle is the address of a small header in front of its data. Locking yields
 * the data's address (which never moves), unlocking does nothing, and whoever allocates a
 * handle frees it. */
#ifndef IM_GEM2_PLATFORM_H
#define IM_GEM2_PLATFORM_H

#include <stdint.h>
#include "export.h"

IMG_BEGIN_DECLS

/* The header in front of a handle's data. */
typedef struct MemoryHandleHeader {
  uint32_t size;      /* bytes asked for */
  uint32_t flags;     /* flags given to GlobalAlloc; stored, never consulted */
  uint8_t reserved[8];
  void *data;         /* address of the data */
  uint8_t dataOffset; /* distance from the header's start to the data (32 to 39) */
} MemoryHandleHeader;

/* Flags callers pass for blocks they keep (movable, zero-filled); all flags behave alike. */
#define GMEM_MOVEABLE_ZEROINIT 66u

/* A zero-filled block of `size` bytes; null (after a message on standard output) when
 * memory is exhausted. */
IMG_API void *GlobalAlloc(uint32_t flags, uint32_t size);
/* The data's address; null for a null handle. */
IMG_API void *GlobalLock(void *handle);
/* Returns 0; no effect. */
IMG_API int32_t GlobalUnlock(void *handle);
/* Releases the block (a wrapper made by GlobalPointerToHandle: only the wrapper). Returns null. */
IMG_API void *GlobalFree(void *handle);
/* A new block of `size` bytes holding the old contents (cut or zero-extended); the old
 * handle is gone. On failure: null, and the old handle stays valid and unchanged. */
IMG_API void *GlobalReAlloc(void *handle, uint32_t size, uint32_t flags);
/* The handle of an address that GlobalLock returned; null for null. */
IMG_API void *GlobalHandle(void *address);
/* The size asked for; 0 for a null handle. */
IMG_API uint32_t GlobalSize(void *handle);
/* A handle over memory the caller owns; GlobalFree releases only the handle. */
IMG_API void *GlobalPointerToHandle(void *address, uint32_t size);
/* Returns n, or 65536 when n is 0; frees or moves nothing. */
IMG_API uint32_t GlobalCompact(uint32_t n);

/* ASCII case folding in place; bytes of 0x80 and above never change. Each returns `text`. */
IMG_API char *strupr(char *text);
IMG_API char *strlwr(char *text);
IMG_API char *strlower(char *text);
/* Case-insensitive comparison: the difference of the first differing upper-cased bytes,
 * taken as signed 8-bit values (an ended string counts 0). */
IMG_API int stricmp(const char *a, const char *b);
IMG_API int strnicmp(const char *a, const char *b, int32_t n);
/* x when x > 0, otherwise x with its sign bit flipped (dabs(0.0) is -0.0). */
IMG_API double dabs(double x);

/* An entry of a library's entry table: a name, its number and the address of the function or
 * data object (24 bytes). */
typedef struct FilterEntry {
  const char *name;
  int64_t number;
  void *address;
} FilterEntry;

/* A loaded library: the dynamic loader's handle and the entry table its fltLoadPointers
 * handed out (entryCount 0 when it has none). */
typedef struct SharedLibRecord {
  void *handle;
  int16_t entryCount;
  FilterEntry *entries;
} SharedLibRecord;

IMG_END_DECLS

#endif
