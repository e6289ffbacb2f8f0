/* Shared-library loading and the filter search.
 *
 * Filters and graphics drivers are shared libraries found by file name and loaded at run
 * time. A loaded library hands out its entries through its own fltLoadPointers; entries are
 * looked up by exact name in that table, never in the dynamic symbol table. */
#ifndef IM_GEM2_SHAREDLIB_H
#define IM_GEM2_SHAREDLIB_H

#include <stdint.h>
#include "export.h"
#include "platform.h"

IMG_BEGIN_DECLS

/* Looks for the library file named by the text in `nameBuffer` (a buffer of `capacity`
 * bytes): first in the directory of the library that holds this function, then in every
 * directory of LD_LIBRARY_PATH ("/usr/lib" when unset), of PATH ("/bin" when unset) and in
 * ".". Returns 1 with the path found in the buffer (a relative path found next to this
 * library gets "./" in front when it fits), 0 with the buffer unchanged. A path that does not
 * fit the buffer is passed over; the buffer is never overrun and stays terminated. */
IMG_API int FindFilter(char *nameBuffer, int16_t capacity);

/* The search list "LD_LIBRARY_PATH:PATH:." with the defaults above, newly allocated (release
 * it with FreePathMem); null when memory is short. */
IMG_API char *TokenizePath(void);
/* The address just after the terminating NUL of `text`. */
IMG_API char *NextPathToken(char *text);
/* Releases a text made by TokenizePath; null is ignored. */
IMG_API void FreePathMem(char *text);

/* Loads the library at `path` and asks its fltLoadPointers (when it has one) for its entry
 * table. When the table has an entry "szDLLName", the path is copied into the 260-byte buffer
 * it points to, provided it fits there. Returns the record (the caller's until it passes it
 * to UnxFreeSharedLib), or null when the library cannot be loaded or memory is short. */
IMG_API SharedLibRecord *UnxLoadSharedLib(const char *path);
/* The address of the entry named exactly `name` (case-sensitive), or null; null for a null
 * record or name and for a library without an entry table. */
IMG_API void *UnxGetProcAddr(SharedLibRecord *record, const char *name);
/* Releases the record. The library is unloaded too, unless its entry "UnLoadGDSF", called
 * with the record, returns a positive 16-bit value: then it stays loaded for good. */
IMG_API void UnxFreeSharedLib(SharedLibRecord *record);

IMG_END_DECLS

#endif
